#pragma once
// What the shield needs of the desktop, as two seams: the program's own overlay
// windows and the other programs' windows it pushes aside. Callable from any
// thread; failures are answered as empty results and otherwise dropped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop_input/foreground.hpp"

namespace focus_shield {

struct MonitorRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const MonitorRect&) const = default;
};

class OverlayWindows {
public:
    virtual ~OverlayWindows() = default;
    // In the system's order; none when they cannot be listed.
    virtual std::optional<std::vector<MonitorRect>> monitors() = 0;
    virtual bool exists(std::string_view label) = 0;
    // Builds a hidden overlay that lets clicks through; whether it was built.
    virtual bool build(std::string_view label) = 0;
    virtual void place(std::string_view label, const MonitorRect& rect) = 0;
    // Shows it when hidden, without taking the focus, and raises it above every
    // other window, where it stays.
    virtual void show_on_top(std::string_view label) = 0;
    virtual void focus(std::string_view label) = 0;
    virtual void set_ignore_mouse(std::string_view label, bool ignore) = 0;
    virtual void hide(std::string_view label) = 0;
    // May complete later, in the order of the other requests.
    virtual void destroy(std::string_view label) = 0;
};

enum class DisplaceOutcome { minimized, access_denied, not_applicable, failed };
enum class Elevation { elevated, not_elevated, unknown };

class BlockedWindows {
public:
    virtual ~BlockedWindows() = default;
    // Minimises the window when it still belongs to `process_id` (when given).
    virtual DisplaceOutcome displace(platform::NativeWindow window, std::optional<std::uint32_t> process_id) = 0;
    virtual Elevation elevation(std::uint32_t process_id) = 0;
    virtual std::optional<platform::ScreenRect> rect(platform::NativeWindow window) = 0;
};

}  // namespace focus_shield
