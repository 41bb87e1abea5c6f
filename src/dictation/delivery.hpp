#pragma once
// Putting dictated text into another program: bring its window back to the front,
// let go of held modifiers, then paste it through the clipboard or type it.
//
// A paste keeps the user's clipboard: it goes ahead only when the clipboard holds
// nothing or text alone (anything else could not be put back, so the text is typed
// instead), and the earlier text is put back only once the target has fetched the
// pasted one. Nothing is typed or pasted when the window the user dictated into has
// gone, or cannot be brought back to the front.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dictation/delivery_method.hpp"
#include "platform/desktop_input/clipboard.hpp"
#include "platform/desktop_input/foreground.hpp"
#include "platform/desktop_input/keyboard.hpp"

namespace dictation {

struct DeliveryServices {
    platform::ForegroundWindows& foreground;
    platform::KeyboardInput& keyboard;
    platform::Clipboard& clipboard;
    // Receives the line written when a paste falls back to typing.
    std::function<void(std::string_view)> log;
};

inline constexpr const char* target_gone = "The window you were dictating into is gone.";
inline constexpr const char* target_hidden = "The window you were dictating into could not be brought to the front.";

std::expected<void, std::string> deliver_text(DeliveryServices& services, std::string_view text,
                                              std::optional<platform::NativeWindow> target, DeliveryMethod method);

}  // namespace dictation
