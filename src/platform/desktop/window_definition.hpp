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
    // The page loads the first time the window is shown rather than at creation, so a
    // window that may never be shown costs no more than its native window until then.
    bool load_when_first_shown = false;
};

}  // namespace platform
