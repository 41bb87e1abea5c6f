#pragma once
// Records of the quick-prompt window: its remembered geometry, the regions
// that take clicks, and the event sent when it shows.
#include <string>
#include <string_view>

#include "json/form.hpp"

namespace records {

// The two rectangles have the same four keys and differ only in the name
// their errors quote.
template <class Naming>
struct Rectangle {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    bool operator==(const Rectangle&) const = default;

    static constexpr auto json_form = json::record<Rectangle>(
        Naming::name, json::required("x", &Rectangle::x), json::required("y", &Rectangle::y),
        json::required("width", &Rectangle::width), json::required("height", &Rectangle::height));
};

struct QuickGeometryNaming {
    static constexpr std::string_view name = "QuickGeometry";
};
struct HitRectNaming {
    static constexpr std::string_view name = "HitRect";
};

// The remembered outer rectangle of the quick window, in physical pixels.
using QuickGeometry = Rectangle<QuickGeometryNaming>;
// A clickable region of the quick window, in its own coordinates.
using HitRect = Rectangle<HitRectNaming>;

// Payload of `zintra://quick-shown`: false and "prompt" for the prompt, true
// and "voice" when voice starts.
struct QuickShownEvent {
    bool passive = false;
    std::string mode{};

    bool operator==(const QuickShownEvent&) const = default;

    static constexpr auto json_form =
        json::record<QuickShownEvent>("QuickShownEvent", json::required("passive", &QuickShownEvent::passive),
                                      json::required("mode", &QuickShownEvent::mode));
};

}  // namespace records
