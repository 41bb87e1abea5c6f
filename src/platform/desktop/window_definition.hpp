#pragma once
// How one of the program's windows looks and behaves when the shell creates it.
#include <optional>
#include <string>

namespace platform {

struct Size {
    int width = 0;
    int height = 0;
};

struct WindowDefinition {
    std::string label;
    std::string path;  // inside the app's own origin, e.g. "index.html#/quick"
    std::string title;
    Size size;
    std::optional<Size> min_size;
    bool focus_on_create = false;
    bool decorations = false;
    bool shadow = false;
    bool transparent = false;
    bool always_on_top = false;
    bool in_taskbar = true;
    bool resizable = true;
    bool native_file_drop = false;
};

}  // namespace platform
