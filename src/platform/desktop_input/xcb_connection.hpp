#pragma once
// One XCB connection to the display named by $DISPLAY, with its atoms interned once.
// XCB is thread-safe and reports each request's error with its reply, so a window that
// vanishes between two calls is an empty answer, not a process-wide error handler call.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop_input/clipboard.hpp"
#include "platform/desktop_input/foreground.hpp"
#include "platform/desktop_input/keyboard.hpp"

namespace platform::x11 {

template <class T>
struct FreeDeleter {
    void operator()(T* pointer) const { std::free(pointer); }
};
// A reply as XCB hands it over: freed with free().
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 0;
    std::string bytes;
};

class XcbConnection {
public:
    static std::expected<std::unique_ptr<XcbConnection>, std::string> open();
    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    xcb_window_t root() const { return root_; }
    const xcb_setup_t* setup() const { return xcb_get_setup(connection_); }

    xcb_atom_t atom(std::string_view name);
    std::string atom_name(xcb_atom_t atom);
    // The whole property (up to `max_bytes`), deleting it when asked; none when the
    // window or property does not exist.
    std::optional<Property> property(xcb_window_t window, xcb_atom_t name, bool remove = false,
                                     std::uint32_t max_bytes = 1 << 20);
    // Waits until the server has handled every request sent so far.
    void sync();

private:
    XcbConnection(xcb_connection_t* connection, xcb_window_t root);

    xcb_connection_t* connection_;
    xcb_window_t root_;
    std::mutex atoms_mutex_;
    std::map<std::string, xcb_atom_t, std::less<>> atoms_;
};

// The three services over their connections.
std::shared_ptr<ForegroundWindows> make_foreground(std::shared_ptr<XcbConnection> connection);
std::shared_ptr<KeyboardInput> make_keyboard(std::shared_ptr<XcbConnection> connection);
std::shared_ptr<Clipboard> make_clipboard(std::unique_ptr<XcbConnection> connection);

}  // namespace platform::x11
