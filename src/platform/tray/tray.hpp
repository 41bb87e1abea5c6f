#pragma once
// A tray icon with a menu. Callbacks run on the main thread.
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window_placement/window_placement.hpp"

namespace platform {

struct TrayMenuItem {
    std::string id;
    std::string label;
    bool enabled = true;
};

struct TrayIconEvent {
    enum class Kind { click, double_click, other };
    enum class Button { left, right, middle };
    enum class ButtonState { down, up };
    Kind kind = Kind::other;
    Button button = Button::left;
    ButtonState state = ButtonState::up;
};

struct TrayDefinition {
    std::string id;
    std::string tooltip;  // the product's name, also used in the warning when no tray is running
    IconImage icon;  // must outlive the tray
    std::vector<TrayMenuItem> items;
    bool menu_on_left_click = false;
    std::function<void(const std::string& item_id)> on_menu;
    std::function<void(const TrayIconEvent&)> on_icon;
};

class Tray {
public:
    virtual ~Tray() = default;
    // The icon stays until the process ends.
    virtual std::expected<void, std::string> create(TrayDefinition definition) = 0;
};

}  // namespace platform
