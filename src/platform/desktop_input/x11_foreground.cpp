#include <xcb/screensaver.h>

#include <cstring>
#include <thread>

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
