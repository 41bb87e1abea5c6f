// The CLIPBOARD selection. The program's own window for it lives on a connection of its
// own, whose thread answers other programs' requests for the text while the program
// owns the clipboard, and hands the answers to our own requests to the caller waiting
// for them. Only text is offered; a text too large for one property is refused rather
// than sent in pieces.
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "platform/desktop_input/xcb_connection.hpp"
#include "text/utf8.hpp"

namespace platform::x11 {
namespace {

using namespace std::chrono_literals;

constexpr auto owner_answers = 1s;

// What a clipboard owner offers besides its data: these say nothing of the content.
const std::set<std::string, std::less<>> meta_targets = {
    "TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INSERT_SELECTION", "INSERT_PROPERTY"};

bool is_text_target(std::string_view name)
{
    return name == "UTF8_STRING" || name == "STRING" || name == "TEXT" || name == "COMPOUND_TEXT" ||
           name == "text/plain" || name.starts_with("text/plain;");
}

class X11Clipboard final : public Clipboard {
public:
    explicit X11Clipboard(std::unique_ptr<XcbConnection> connection)
        : x_(std::move(connection))
    {
        window_ = xcb_generate_id(x_->get());
        std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(x_->get(), XCB_COPY_FROM_PARENT, window_, x_->root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        clipboard_ = x_->atom("CLIPBOARD");
        targets_ = x_->atom("TARGETS");
        utf8_ = x_->atom("UTF8_STRING");
        incoming_ = x_->atom("ZINTRA_CLIPBOARD");
        wake_ = x_->atom("ZINTRA_CLIPBOARD_STOP");
        offered_ = {targets_,
                    utf8_,
                    XCB_ATOM_STRING,
                    x_->atom("TEXT"),
                    x_->atom("text/plain;charset=utf-8"),
                    x_->atom("text/plain")};
        xcb_flush(x_->get());
        thread_ = std::thread([this] { serve(); });
    }

    ~X11Clipboard() override
    {
        xcb_client_message_event_t stop{};
        stop.response_type = XCB_CLIENT_MESSAGE;
        stop.format = 32;
        stop.window = window_;
        stop.type = wake_;
        xcb_send_event(x_->get(), 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&stop));
        xcb_flush(x_->get());
        thread_.join();
        xcb_destroy_window(x_->get(), window_);
        xcb_flush(x_->get());
    }

    std::expected<ClipboardContents, std::string> read() override
    {
        std::lock_guard reading(reading_);
        xcb_window_t owner = current_owner();
        if (owner == XCB_WINDOW_NONE)
            return ClipboardContents{};
        if (owner == window_) {
            std::lock_guard lock(mutex_);
            return ClipboardContents{owned_text_, false};
        }
        ClipboardContents contents;
        auto offered = convert(targets_);
        bool utf8 = true;
        if (offered && offered->type == XCB_ATOM_ATOM && offered->format == 32) {
            std::vector<xcb_atom_t> atoms(offered->bytes.size() / sizeof(xcb_atom_t));
            std::memcpy(atoms.data(), offered->bytes.data(), atoms.size() * sizeof(xcb_atom_t));
            bool any_text = false;
            utf8 = std::find(atoms.begin(), atoms.end(), utf8_) != atoms.end();
            for (xcb_atom_t atom : atoms) {
                std::string name = x_->atom_name(atom);
                if (is_text_target(name))
                    any_text = true;
                else if (!meta_targets.contains(name))
                    contents.other_content = true;
            }
            if (!any_text)
                return contents;
        }
        auto text = convert(utf8 ? utf8_ : xcb_atom_t{XCB_ATOM_STRING});
        if (!text)
            return std::unexpected(std::string("the clipboard's owner did not hand over its text"));
        if (text->type == x_->atom("INCR"))
            return std::unexpected(std::string("the clipboard's text is too large to keep"));
        // ICCCM: STRING is Latin-1; an owner may still answer in UTF-8 and say so.
        contents.text = text->type == XCB_ATOM_STRING ? text::utf8_from_latin1(text->bytes) : text->bytes;
        return contents;
    }

    std::expected<void, std::string> set_text(std::string text) override
    {
        {
            std::lock_guard lock(mutex_);
            owned_text_ = std::move(text);
            served_ = false;
            awaiting_paste_ = false;
        }
        xcb_set_selection_owner(x_->get(), window_, clipboard_, XCB_CURRENT_TIME);
        if (current_owner() != window_)
            return std::unexpected(std::string("the clipboard refused the text"));
        return {};
    }

    void await_paste_by(std::optional<NativeWindow> target) override
    {
        std::lock_guard lock(mutex_);
        served_ = false;
        awaited_client_ = target ? std::optional(client_of(static_cast<xcb_window_t>(*target))) : std::nullopt;
        awaiting_paste_ = true;
    }

    bool wait_until_served(std::chrono::milliseconds timeout) override
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return served_; });
    }

private:
    xcb_window_t current_owner()
    {
        auto cookie = xcb_get_selection_owner(x_->get(), clipboard_);
        Reply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(x_->get(), cookie, nullptr));
        return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
    }

    // Asks the owner for one target into our window's property and waits for it.
    std::optional<Property> convert(xcb_atom_t target)
    {
        {
            std::lock_guard lock(mutex_);
            answer_.reset();
            awaiting_ = target;
        }
        xcb_convert_selection(x_->get(), window_, clipboard_, target, incoming_, XCB_CURRENT_TIME);
        xcb_flush(x_->get());
        std::unique_lock lock(mutex_);
        bool answered = changed_.wait_for(lock, owner_answers, [&] { return answer_.has_value(); });
        awaiting_ = XCB_ATOM_NONE;
        if (!answered || *answer_ == XCB_ATOM_NONE)
            return std::nullopt;
        lock.unlock();
        return x_->property(window_, incoming_, true, 16 << 20);
    }

    void serve()
    {
        while (xcb_generic_event_t* raw = xcb_wait_for_event(x_->get())) {
            Reply<xcb_generic_event_t> event(raw);
            switch (event->response_type & 0x7F) {
            case XCB_CLIENT_MESSAGE:
                if (reinterpret_cast<xcb_client_message_event_t*>(raw)->type == wake_)
                    return;
                break;
            case XCB_SELECTION_REQUEST:
                answer_request(*reinterpret_cast<xcb_selection_request_event_t*>(raw));
                break;
            case XCB_SELECTION_NOTIFY: {
                auto& notify = *reinterpret_cast<xcb_selection_notify_event_t*>(raw);
                std::lock_guard lock(mutex_);
                if (notify.target == awaiting_ && notify.requestor == window_) {
                    answer_ = notify.property;
                    changed_.notify_all();
                }
                break;
            }
            default:
                break;
            }
        }
    }

    void answer_request(const xcb_selection_request_event_t& request)
    {
        xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
        std::string text;
        {
            std::lock_guard lock(mutex_);
            text = owned_text_.value_or(std::string());
        }
        bool answered = false;
        bool text_target = false;
        if (request.selection == clipboard_ && request.target == targets_) {
            xcb_change_property(x_->get(), XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                                static_cast<std::uint32_t>(offered_.size()), offered_.data());
            answered = true;
        } else if (request.selection == clipboard_ &&
                   std::find(offered_.begin(), offered_.end(), request.target) != offered_.end() &&
                   text.size() < max_property_bytes()) {
            xcb_atom_t type = request.target == XCB_ATOM_STRING ? xcb_atom_t{XCB_ATOM_STRING} : utf8_;
            if (type == XCB_ATOM_STRING)
                text = text::latin1_from_utf8(text);
            xcb_change_property(x_->get(), XCB_PROP_MODE_REPLACE, request.requestor, property, type, 8,
                                static_cast<std::uint32_t>(text.size()), text.data());
            answered = true;
            text_target = true;
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = answered ? property : xcb_atom_t{XCB_ATOM_NONE};
        xcb_send_event(x_->get(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(x_->get());
        std::lock_guard lock(mutex_);
        if (text_target && awaiting_paste_ && (!awaited_client_ || client_of(request.requestor) == *awaited_client_)) {
            served_ = true;
            changed_.notify_all();
        }
    }

    // The part of a window id the server gives each client: equal for all windows of
    // one program's connection.
    std::uint32_t client_of(xcb_window_t window) const { return window & ~x_->setup()->resource_id_mask; }

    std::size_t max_property_bytes() const
    {
        std::uint32_t length = xcb_get_maximum_request_length(x_->get());
        return static_cast<std::size_t>(length) * 4 - 64;
    }

    std::unique_ptr<XcbConnection> x_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_atom_t clipboard_, targets_, utf8_, incoming_, wake_;
    std::vector<xcb_atom_t> offered_;

    std::mutex reading_;  // one read at a time: the property and the awaited answer are shared
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::string> owned_text_;
    bool served_ = false;
    bool awaiting_paste_ = false;
    std::optional<std::uint32_t> awaited_client_;
    xcb_atom_t awaiting_ = XCB_ATOM_NONE;
    std::optional<xcb_atom_t> answer_;

    std::thread thread_;
};

}  // namespace

std::shared_ptr<Clipboard> make_clipboard(std::unique_ptr<XcbConnection> connection)
{
    return std::make_shared<X11Clipboard>(std::move(connection));
}

}  // namespace platform::x11
