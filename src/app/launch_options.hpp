#pragma once
// The command line: "--background" (start in the tray) is the program's one option.
// "--automation" is passed by WebKitWebDriver when it starts the program for an
// automated test session.
#include <span>
#include <string_view>

namespace app {

struct LaunchOptions {
    bool start_in_background = false;
    bool automation = false;
};

// Every argument is looked at, the program path included; matches are exact and
// case-sensitive, and any other argument is ignored.
LaunchOptions scan_arguments(std::span<const char* const> arguments);

}  // namespace app
