// The pages' bridge: every message a page posts is read with the strict reader and
// answered exactly once through WebKit's script message reply, which settles the
// promise the page's postMessage returned. A large answer's text reaches the page
// beside the reply, in shared memory (handed_over_reply.hpp).
#include <gio/gunixfdlist.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/desktop/bridge_protocol.hpp"
#include "platform/desktop/origin.hpp"
#include "platform/gtk/handed_over_reply.hpp"
#include "platform/gtk/page_answer_stream.hpp"
#include "platform/gtk/shell_impl.hpp"

namespace platform {
namespace {

// A page's reply buffers that nothing has used for this long go back to the system.
constexpr guint unused_buffer_seconds = 5;
// Events emitted within one frame of the first reach each page in one script.
constexpr guint event_frame_ms = 16;

gboolean release_unused_buffers(gpointer data)
{
    auto& page = **static_cast<std::shared_ptr<PageReplyBuffers>*>(data);
    auto unused_since = ReplyBuffers::Clock::now() - std::chrono::seconds(unused_buffer_seconds);
    page.release_due = page.buffers.release_unused(unused_since);
    return page.release_due ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// The one answer a page message is owed. Whoever ends up holding it answers on the
// main thread; if it is dropped unanswered (a call lost on the way), the page still
// gets an error instead of a promise that never settles.
class PageAnswer {
public:
    PageAnswer(WebKitScriptMessageReply* reply, JSCContext* context, WebKitWebView* view,
               std::shared_ptr<PageReplyBuffers> buffers, std::shared_ptr<PagePieces> pieces)
        : owed_{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context)),
                view ? WEBKIT_WEB_VIEW(g_object_ref(view)) : nullptr}
        , buffers_(std::move(buffers))
        , pieces_(std::move(pieces))
    {
    }
    PageAnswer(const PageAnswer&) = delete;
    PageAnswer& operator=(const PageAnswer&) = delete;

    ~PageAnswer()
    {
        if (!owed_.reply)
            return;
        // The last holder may be a worker thread; WebKit is only touched on the main one.
        g_main_context_invoke(nullptr, answer_dropped, new Owed(owed_));
    }

    void settle(bool ok, Reply reply)
    {
        if (!owed_.reply)
            return;
        Owed owed = std::exchange(owed_, Owed{});
        if (!ok) {
            if (pieces_)
                pieces_->drop();
            webkit_script_message_reply_return_error_message(owed.reply, error_text(std::move(reply)).c_str());
            return owed.release();
        }
        if (!pieces_ || !pieces_->any_sent()) {
            if (pieces_)
                pieces_->drop();
            return answer(owed, std::move(reply), std::move(buffers_));
        }
        owed.stream = pieces_->stream();
        // Copied once at most: a function must be copyable, not its call.
        auto whole = std::make_shared<Reply>(std::move(reply));
        pieces_->when_delivered(
            [owed, whole, buffers = std::move(buffers_)](std::size_t joined, const std::string& frame) mutable {
                if (joined == 0)
                    return answer(owed, std::move(*whole), std::move(buffers));
                owed.joined = joined;
                return_text(owed, frame);
            });
    }

private:
    // The reply, the script context it answers in and the page's view, referenced
    // until answered and let go on the main thread.
    struct Owed {
        WebKitScriptMessageReply* reply = nullptr;
        JSCContext* context = nullptr;
        WebKitWebView* view = nullptr;
        // The stream of pieces sent ahead of the answer (0: none), and how many of
        // them the answer joins (0: none, the answer is whole).
        std::uint64_t stream = 0;
        std::size_t joined = 0;

        void release()
        {
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
            if (view)
                g_object_unref(view);
        }
    };

    // An answer on its way through the web process extension; its text is kept
    // for the reply itself should the page not take it.
    struct HandedOver {
        Owed owed;
        Reply reply;
        std::shared_ptr<PageReplyBuffers> buffers;
        std::uint64_t lease;
        std::uint64_t number;
    };

    static gboolean answer_dropped(gpointer data)
    {
        std::unique_ptr<Owed> dropped(static_cast<Owed*>(data));
        webkit_script_message_reply_return_error_message(dropped->reply, "the call ended without an answer");
        dropped->release();
        return G_SOURCE_REMOVE;
    }

    static void answer(Owed owed, Reply reply, std::shared_ptr<PageReplyBuffers> buffers)
    {
        reply.prepare_for_page();
        if (owed.view && reply.page_text().size() >= large_reply_size)
            return hand_over(owed, std::move(reply), std::move(buffers));
        return_text(owed, reply.page_text());
    }

    // The page receives the JSON text as one string and parses it itself, which is
    // far cheaper for large replies than any structured conversion on the way.
    static void return_text(Owed& owed, const std::string& text)
    {
        GBytes* bytes = g_bytes_new_static(text.data(), text.size());
        JSCValue* value = jsc_value_new_string_from_bytes(owed.context, bytes);
        return_value(owed, value);
        g_bytes_unref(bytes);
    }

    // An answer with pieces sent ahead of it is [stream, answer, pieces joined], so
    // that the page takes the stream's pieces whatever the answer.
    static void return_value(Owed& owed, JSCValue* value)
    {
        if (owed.stream == 0) {
            webkit_script_message_reply_return_value(owed.reply, value);
        } else {
            JSCValue* stream = jsc_value_new_number(owed.context, static_cast<double>(owed.stream));
            JSCValue* joined = jsc_value_new_number(owed.context, static_cast<double>(owed.joined));
            JSCValue* answer = jsc_value_new_array(owed.context, G_TYPE_NONE);
            jsc_value_object_set_property_at_index(answer, 0, stream);
            jsc_value_object_set_property_at_index(answer, 1, value);
            jsc_value_object_set_property_at_index(answer, 2, joined);
            webkit_script_message_reply_return_value(owed.reply, answer);
            g_object_unref(answer);
            g_object_unref(joined);
            g_object_unref(stream);
        }
        g_object_unref(value);
        owed.release();
    }

    // Sends the text to the page's web process in shared memory; the call is
    // answered once the page holds it.
    static void hand_over(Owed owed, Reply reply, std::shared_ptr<PageReplyBuffers> buffers)
    {
        static std::uint64_t last_number = 0;
        auto lease = buffers->buffers.fill(reply.page_text());
        if (!lease) {
            std::fprintf(stderr, "Warning: a large answer goes through the bridge reply: %s\n", lease.error().c_str());
            return return_text(owed, reply.page_text());
        }
        auto* handed = new HandedOver{owed, std::move(reply), std::move(buffers), lease->id, ++last_number};
        GVariant* parameters =
            g_variant_new("(tt)", static_cast<guint64>(handed->number), static_cast<guint64>(lease->size));
        GUnixFDList* descriptors = g_unix_fd_list_new_from_array(&lease->descriptor, 1);
        WebKitUserMessage* message =
            webkit_user_message_new_with_fd_list(handed_over_reply_message, parameters, descriptors);
        g_object_unref(descriptors);
        webkit_web_view_send_message_to_page(owed.view, message, nullptr, on_handed_over, handed);
    }

    static void on_handed_over(GObject* view, GAsyncResult* result, gpointer data)
    {
        std::unique_ptr<HandedOver> handed(static_cast<HandedOver*>(data));
        give_back(handed->buffers, handed->lease);
        WebKitUserMessage* taken = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
        if (!taken) {
            // No extension in that web process, or no bridge in its page.
            return return_text(handed->owed, handed->reply.page_text());
        }
        g_object_unref(taken);
        return_value(handed->owed, jsc_value_new_number(handed->owed.context, static_cast<double>(handed->number)));
    }

    Owed owed_;
    std::shared_ptr<PageReplyBuffers> buffers_;
    std::shared_ptr<PagePieces> pieces_;
};

Responder responder_for(WebKitScriptMessageReply* reply, JSCValue* message, WebWindow& source,
                        std::shared_ptr<PagePieces> pieces)
{
    auto answer = std::make_shared<PageAnswer>(reply, jsc_value_get_context(message), source.view, source.reply_buffers,
                                               std::move(pieces));
    return [answer](bool ok, Reply result) { answer->settle(ok, std::move(result)); };
}

void refuse(const WebWindow& source, const Responder& answer, const std::string& reason)
{
    std::fprintf(stderr, "Warning: refused a bridge message from window %s: %.300s\n", source.definition.label.c_str(),
                 reason.c_str());
    answer(false, json::Value(reason));
}

// Only pages of the app's own origin may reach the native side; the origin is read
// from the web view that sent the message, never from the message.
gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data)
{
    auto& source = *static_cast<WebWindow*>(data);
    auto pieces = source.view ? std::make_shared<PagePieces>(source.view, source.reply_buffers) : nullptr;
    Responder answer = responder_for(reply, message, source, pieces);
    const char* uri = source.view ? webkit_web_view_get_uri(source.view) : nullptr;
    if (!uri || !is_app_origin(uri)) {
        refuse(source, answer, "bridge messages are only taken from the app's own pages");
        return TRUE;
    }
    if (!jsc_value_is_string(message)) {
        refuse(source, answer, "a bridge message must be JSON text");
        return TRUE;
    }
    GBytes* bytes = jsc_value_to_string_as_bytes(message);
    gsize size = 0;
    const char* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    source.shell->handle_message(source, std::string_view(text ? text : "", size), std::move(answer),
                                 std::move(pieces));
    g_bytes_unref(bytes);
    return TRUE;
}

}  // namespace

void give_back(const std::shared_ptr<PageReplyBuffers>& page, std::uint64_t lease)
{
    page->buffers.give_back(lease);
    if (std::exchange(page->release_due, true))
        return;
    g_timeout_add_seconds_full(G_PRIORITY_LOW, unused_buffer_seconds, release_unused_buffers,
                               new std::shared_ptr<PageReplyBuffers>(page),
                               [](gpointer data) { delete static_cast<std::shared_ptr<PageReplyBuffers>*>(data); });
}

void connect_bridge(WebKitUserContentManager* manager, WebWindow& window)
{
    std::string signal = std::string("script-message-with-reply-received::") + bridge_handler_name;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_script_message), &window);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, bridge_handler_name, nullptr);
}

void DesktopShell::Impl::handle_message(WebWindow& source, std::string_view text, Responder answer,
                                        std::shared_ptr<AnswerPieces> pieces)
{
    auto message = parse_bridge_message(text);
    if (!message)
        return refuse(source, answer, message.error());
    if (auto* emitted = std::get_if<EmitMessage>(&*message)) {
        emit(std::move(emitted->event), std::move(emitted->payload), std::move(emitted->target));
        return answer(true, Reply());
    }
    auto& invoke = std::get<InvokeMessage>(*message);
    Invocation invocation{std::move(invoke.command), std::move(invoke.args), source.definition.label, std::move(answer),
                          invoke.pieces ? std::move(pieces) : nullptr};
    if (!on_invoke)
        return invocation.respond(false, json::Value("the program is not ready for calls yet"));
    on_invoke(std::move(invocation));
}

void DesktopShell::Impl::deliver_events(const std::vector<PendingEvent>& events)
{
    if (events.empty())
        return;
    for (const auto& window : web_windows) {
        if (!window->view)
            continue;
        for (const Delivery& delivery :
             EventBatch::deliveries_for(events, window->definition.label, window->page_extension)) {
            if (delivery.bytes)
                hand_over_event(*window, delivery.bytes);
            else
                webkit_web_view_evaluate_javascript(window->view, delivery.script.c_str(),
                                                    static_cast<gssize>(delivery.script.size()), nullptr, nullptr,
                                                    nullptr, nullptr, nullptr);
        }
    }
}

void DesktopShell::Impl::flush_events()
{
    event_flush_source = 0;
    deliver_events(event_batch.take_all());
}

void DesktopShell::Impl::emit(std::string event, Reply payload, std::optional<std::string> target)
{
    // The page's text is made on the emitting thread, not on the main thread.
    queue_event({event_script(event, std::move(payload)), std::move(target)});
}

void DesktopShell::Impl::emit_bytes(BytesEvent event, std::optional<std::string> target)
{
    Reply payload(std::move(event.payload));
    payload.prepare_for_page();
    event.payload = json::Text{payload.page_text()};
    queue_event({{}, std::move(target), std::make_shared<const BytesEvent>(std::move(event))});
}

void DesktopShell::Impl::queue_event(PendingEvent event)
{
    if (!event_batch.add(std::move(event)))
        return;
    event_flush_source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, event_frame_ms,
        [](gpointer data) {
            static_cast<DesktopShell::Impl*>(data)->flush_events();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

}  // namespace platform
