#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/screensaver.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/desktop_input/xcb_connection.hpp"

namespace platform::x11 {
namespace {

using namespace std::chrono_literals;

// Latin-1, as WM_NAME of type STRING holds it, to UTF-8.
std::string latin1_to_utf8(std::string_view text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::uint32_t first_cardinal(const Property& property)
{
    std::uint32_t value = 0;
    if (property.format == 32 && property.bytes.size() >= sizeof value)
        std::memcpy(&value, property.bytes.data(), sizeof value);
    return value;
}

// The 32-bit items of a list property (atoms, window ids).
std::vector<std::uint32_t> atoms_of(const Property& property)
{
    std::vector<std::uint32_t> items(property.format == 32 ? property.bytes.size() / 4 : 0);
    if (!items.empty())
        std::memcpy(items.data(), property.bytes.data(), items.size() * 4);
    return items;
}

constexpr std::uint32_t iconic_state = 3;

// The root window's property changes on a connection of its own, so that its
// events reach no other reader. The window manager announces each new active
// window by changing _NET_ACTIVE_WINDOW there.
class X11ActiveWindowChanges final : public ActiveWindowChanges {
public:
    explicit X11ActiveWindowChanges(std::unique_ptr<XcbConnection> connection)
        : x_(std::move(connection))
        , active_window_(x_->atom("_NET_ACTIVE_WINDOW"))
        , interrupted_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(x_->get(), x_->root(), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(x_->get());
    }

    ~X11ActiveWindowChanges() override
    {
        if (interrupted_ >= 0)
            ::close(interrupted_);
    }

    X11ActiveWindowChanges(const X11ActiveWindowChanges&) = delete;
    X11ActiveWindowChanges& operator=(const X11ActiveWindowChanges&) = delete;

    bool wait(std::chrono::milliseconds timeout) override
    {
        // Without the eventfd an interrupt cannot reach the wait: it is cut short instead.
        if (interrupted_ < 0)
            timeout = std::min(timeout, std::chrono::milliseconds(250));
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            bool changed = false;
            while (auto* event = xcb_poll_for_event(x_->get())) {
                auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && notify->atom == active_window_)
                    changed = true;
                std::free(event);
            }
            if (changed)
                return true;
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(x_->get()))
                return false;
            std::array<pollfd, 2> readable{
                {{xcb_get_file_descriptor(x_->get()), POLLIN, 0}, {interrupted_, POLLIN, 0}}};
            ::poll(readable.data(), interrupted_ >= 0 ? 2 : 1, static_cast<int>(left.count()));
            std::uint64_t count = 0;
            if (readable[1].revents & POLLIN && ::read(interrupted_, &count, sizeof count) == sizeof count)
                return false;
        }
    }

    void interrupt() override
    {
        if (interrupted_ < 0)
            return;
        std::uint64_t one = 1;
        ssize_t written = ::write(interrupted_, &one, sizeof one);
        static_cast<void>(written);  // it fails only once the counter is full: still readable
    }

private:
    std::unique_ptr<XcbConnection> x_;
    xcb_atom_t active_window_;
    int interrupted_;  // an eventfd, readable once interrupted
};

class X11Foreground final : public ForegroundWindows {
public:
    explicit X11Foreground(std::shared_ptr<XcbConnection> connection)
        : x_(std::move(connection))
    {
    }

    std::optional<NativeWindow> foreground() override
    {
        auto active = x_->property(x_->root(), x_->atom("_NET_ACTIVE_WINDOW"));
        if (!active || active->type != XCB_ATOM_WINDOW)
            return std::nullopt;
        std::uint32_t window = first_cardinal(*active);
        if (window == XCB_WINDOW_NONE)
            return std::nullopt;
        return window;
    }

    bool exists(NativeWindow window) override
    {
        auto cookie = xcb_get_window_attributes(x_->get(), static_cast<xcb_window_t>(window));
        Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(x_->get(), cookie, nullptr));
        return reply != nullptr;
    }

    std::optional<std::string> title(NativeWindow window) override
    {
        auto id = static_cast<xcb_window_t>(window);
        if (auto name = x_->property(id, x_->atom("_NET_WM_NAME")); name && !name->bytes.empty())
            return name->bytes;
        auto legacy = x_->property(id, XCB_ATOM_WM_NAME);
        if (!legacy || legacy->bytes.empty())
            return std::nullopt;
        return legacy->type == XCB_ATOM_STRING ? latin1_to_utf8(legacy->bytes) : legacy->bytes;
    }

    std::optional<std::uint32_t> process_id(NativeWindow window) override
    {
        auto pid = x_->property(static_cast<xcb_window_t>(window), x_->atom("_NET_WM_PID"));
        if (!pid || pid->type != XCB_ATOM_CARDINAL || first_cardinal(*pid) == 0)
            return std::nullopt;
        return first_cardinal(*pid);
    }

    // WM_CLASS holds the instance name and then the class name, each ending in a zero.
    std::optional<std::string> window_class(NativeWindow window) override
    {
        auto names = x_->property(static_cast<xcb_window_t>(window), XCB_ATOM_WM_CLASS);
        if (!names || names->type != XCB_ATOM_STRING)
            return std::nullopt;
        std::string_view bytes(names->bytes);
        auto instance_end = bytes.find('\0');
        if (instance_end == bytes.npos)
            return std::nullopt;
        std::string_view name = bytes.substr(instance_end + 1);
        name = name.substr(0, name.find('\0'));
        if (name.empty())
            return std::nullopt;
        return latin1_to_utf8(name);
    }

    // Source indication 2: a request on the user's behalf, which window managers honour
    // without their focus-stealing prevention.
    std::expected<void, std::string> activate(NativeWindow window, std::chrono::milliseconds wait) override
    {
        if (!exists(window))
            return std::unexpected(std::string("the window is gone"));
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = static_cast<xcb_window_t>(window);
        message.type = x_->atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 2;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(x_->get(), 0, x_->root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(x_->get());
        auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            if (foreground() == window)
                return {};
            if (std::chrono::steady_clock::now() >= deadline)
                return std::unexpected(std::string("the window manager did not bring the window forward"));
            std::this_thread::sleep_for(10ms);
        }
    }

    // ICCCM's request to iconify: the window manager decides and carries it out.
    bool minimize(NativeWindow window, std::chrono::milliseconds wait) override
    {
        if (is_minimized(window))
            return true;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = static_cast<xcb_window_t>(window);
        message.type = x_->atom("WM_CHANGE_STATE");
        message.data.data32[0] = iconic_state;
        xcb_send_event(x_->get(), 0, x_->root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(x_->get());
        auto deadline = std::chrono::steady_clock::now() + wait;
        while (!is_minimized(window)) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    bool is_minimized(NativeWindow window) override
    {
        auto id = static_cast<xcb_window_t>(window);
        if (auto state = x_->property(id, x_->atom("WM_STATE")); state && first_cardinal(*state) == iconic_state)
            return true;
        auto net_state = x_->property(id, x_->atom("_NET_WM_STATE"));
        if (!net_state)
            return false;
        auto atoms = atoms_of(*net_state);
        return std::ranges::find(atoms, x_->atom("_NET_WM_STATE_HIDDEN")) != atoms.end();
    }

    std::optional<ScreenRect> rect(NativeWindow window) override
    {
        auto id = static_cast<xcb_window_t>(window);
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(x_->get(), xcb_get_geometry(x_->get(), id), nullptr));
        Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
            x_->get(), xcb_translate_coordinates(x_->get(), id, x_->root(), 0, 0), nullptr));
        if (!geometry || !origin)
            return std::nullopt;
        return ScreenRect{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
    }

    std::vector<NativeWindow> client_windows() override
    {
        auto list = x_->property(x_->root(), x_->atom("_NET_CLIENT_LIST"));
        if (!list || list->type != XCB_ATOM_WINDOW)
            return {};
        auto ids = atoms_of(*list);
        return {ids.begin(), ids.end()};
    }

    std::unique_ptr<ActiveWindowChanges> watch_active_window() override
    {
        auto connection = XcbConnection::open();
        if (!connection)
            return nullptr;
        return std::make_unique<X11ActiveWindowChanges>(std::move(*connection));
    }

    std::optional<std::chrono::milliseconds> idle_time() override
    {
        auto cookie = xcb_screensaver_query_info(x_->get(), x_->root());
        Reply<xcb_screensaver_query_info_reply_t> reply(xcb_screensaver_query_info_reply(x_->get(), cookie, nullptr));
        if (!reply)
            return std::nullopt;
        return std::chrono::milliseconds(reply->ms_since_user_input);
    }

private:
    std::shared_ptr<XcbConnection> x_;
};

}  // namespace

std::shared_ptr<ForegroundWindows> make_foreground(std::shared_ptr<XcbConnection> connection)
{
    return std::make_shared<X11Foreground>(std::move(connection));
}

}  // namespace platform::x11
