#include "platform/desktop_input/x11_desktop_input.hpp"

#include "platform/desktop_input/xcb_connection.hpp"

namespace platform {

std::expected<DesktopInput, std::string> open_x11_desktop_input()
{
    auto shared = x11::XcbConnection::open();
    if (!shared)
        return std::unexpected(shared.error());
    auto for_clipboard = x11::XcbConnection::open();
    if (!for_clipboard)
        return std::unexpected(for_clipboard.error());
    std::shared_ptr<x11::XcbConnection> connection = std::move(*shared);
    return DesktopInput{x11::make_foreground(connection), x11::make_keyboard(connection),
                        x11::make_clipboard(std::move(*for_clipboard))};
}

}  // namespace platform
