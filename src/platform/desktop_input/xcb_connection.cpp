#include "platform/desktop_input/xcb_connection.hpp"

#include <fmt/format.h>

namespace platform::x11 {

std::expected<std::unique_ptr<XcbConnection>, std::string> XcbConnection::open()
{
    int screen_number = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return std::unexpected(std::string("the X display could not be opened"));
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen_number && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return std::unexpected(std::string("the X display has no such screen"));
    }
    return std::unique_ptr<XcbConnection>(new XcbConnection(connection, screens.data->root));
}

XcbConnection::XcbConnection(xcb_connection_t* connection, xcb_window_t root)
    : connection_(connection)
    , root_(root)
{
}

XcbConnection::~XcbConnection() { xcb_disconnect(connection_); }

xcb_atom_t XcbConnection::atom(std::string_view name)
{
    std::lock_guard lock(atoms_mutex_);
    if (auto found = atoms_.find(name); found != atoms_.end())
        return found->second;
    auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data());
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    if (atom != XCB_ATOM_NONE)
        atoms_.emplace(std::string(name), atom);
    return atom;
}

std::string XcbConnection::atom_name(xcb_atom_t atom)
{
    Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
    if (!reply)
        return {};
    return std::string(xcb_get_atom_name_name(reply.get()),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

std::optional<Property> XcbConnection::property(xcb_window_t window, xcb_atom_t name, bool remove,
                                                std::uint32_t max_bytes)
{
    auto cookie =
        xcb_get_property(connection_, remove ? 1 : 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, (max_bytes + 3) / 4);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    const char* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    int length = xcb_get_property_value_length(reply.get());
    return Property{reply->type, reply->format, std::string(data, static_cast<std::size_t>(length))};
}

void XcbConnection::sync()
{
    Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace platform::x11
