#pragma once
// Operations on the program's windows, addressed by label. Main thread only.
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "platform/desktop/window_definition.hpp"

namespace platform {

using Status = std::expected<void, std::string>;

class Windows {
public:
    virtual ~Windows() = default;

    virtual bool exists(std::string_view label) const = 0;
    // A window built while the program runs (the focus shields); it starts hidden.
    virtual Status create(const WindowDefinition& definition) = 0;
    virtual Status destroy(std::string_view label) = 0;
    virtual Status show(std::string_view label) = 0;
    virtual Status hide(std::string_view label) = 0;
    virtual Status unminimize(std::string_view label) = 0;
    virtual Status focus(std::string_view label) = 0;
    virtual Status minimize(std::string_view label) = 0;
    virtual std::expected<bool, std::string> is_maximized(std::string_view label) const = 0;
    virtual Status maximize(std::string_view label) = 0;
    virtual Status unmaximize(std::string_view label) = 0;
    // Behaves as if the user clicked the close button: the window-event handler decides.
    virtual Status request_close(std::string_view label) = 0;
    // Logical pixels.
    virtual Status set_geometry(std::string_view label, int x, int y, int width, int height) = 0;
    virtual Status clear_background(std::string_view label) = 0;
    // Lets the user move a frameless window with the pointer, from a drag region of its page.
    virtual Status start_dragging(std::string_view label) = 0;
};

enum class WindowEvent { close_requested, focus_changed };
enum class EventVerdict { proceed, prevent };

using WindowEventHandler = std::function<EventVerdict(std::string_view label, WindowEvent event)>;

}  // namespace platform
