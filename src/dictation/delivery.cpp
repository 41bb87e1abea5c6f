/*
 * Puts dictated text into a window, by pasting or by typing. deliver_text brings the target
 * forward, releases held modifier keys and settles the method; a failed paste falls back to
 * typing. The clipboard, keyboard and windows are reached through DeliveryServices.
 */
#include "dictation/delivery.hpp"

#include <chrono>

#include <fmt/format.h>

#include "text/utf8.hpp"

namespace dictation {
namespace {

using namespace std::chrono_literals;

constexpr auto window_comes_forward = 1s;
constexpr auto paste_is_fetched = 2s;

// Success, or the reason the paste did not happen (and nothing reached the target).
std::expected<void, std::string> paste(DeliveryServices& services, const std::string& text,
                                       std::optional<platform::NativeWindow> target)
{
    auto saved = services.clipboard.read();
    if (!saved)
        return std::unexpected(saved.error());
    // Only text can be put back afterwards, so any other content ends the paste before the
    // clipboard is touched.
    if (saved->other_content)
        return std::unexpected(std::string("the clipboard holds more than text"));
    if (auto set = services.clipboard.set_text(text); !set)
        return set;
    services.clipboard.await_paste_by(target);
    if (auto sent = services.keyboard.send_paste(); !sent) {
        if (saved->text)
            (void)services.clipboard.set_text(*saved->text);
        return sent;
    }
    // The old text may return only after the application has fetched the new one, or after two
    // seconds; restored earlier, it would be pasted instead.
    bool fetched = services.clipboard.wait_until_served(paste_is_fetched);
    if (saved->text)
        (void)services.clipboard.set_text(*saved->text);
    if (!fetched)
        return std::unexpected(std::string("the application did not take the paste"));
    return {};
}

}  // namespace

std::expected<void, std::string> deliver_text(DeliveryServices& services, std::string_view text,
                                              std::optional<platform::NativeWindow> target, DeliveryMethod method)
{
    // Both methods send this converted text; when nothing is left of it, delivery succeeds without
    // touching any window.
    std::string keys = ::text::encode_utf8(platform::keyboard_text(text));
    if (keys.empty())
        return {};
    if (target) {
        if (!services.foreground.exists(*target))
            return std::unexpected(std::string(target_gone));
        // A target already in front is not activated again. After a failed activation, existence
        // is checked once more to tell a closed window from a hidden one.
        if (services.foreground.foreground() != target && !services.foreground.activate(*target, window_comes_forward))
            return std::unexpected(std::string(services.foreground.exists(*target) ? target_hidden : target_gone));
    }
    services.keyboard.release_modifiers();
    if (target)
        method = delivery_method_for(method, services.foreground.window_class(*target));
    if (method == DeliveryMethod::paste) {
        auto pasted = paste(services, keys, target);
        if (pasted)
            return {};
        if (services.log)
            services.log(fmt::format("[dictation] paste failed, typing instead: {}", pasted.error()));
        // The window may have closed during the paste, and the keys would then go to whichever
        // window has the focus.
        if (target && !services.foreground.exists(*target))
            return std::unexpected(std::string(target_gone));
    }
    return services.keyboard.type_text(keys);
}

}  // namespace dictation
