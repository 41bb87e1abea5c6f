// Events whose bytes reach a page through the app's web process extension, in shared
// memory (handed_over_event.hpp), and the extension's word that it is there.
#include <gio/gunixfdlist.h>

#include <cstdio>
#include <memory>

#include "platform/desktop/bridge_protocol.hpp"
#include "platform/gtk/handed_over_event.hpp"
#include "platform/gtk/shell_impl.hpp"

namespace platform {
namespace {

// At most this much of a page's event bytes is lent at once. A page whose web process
// has stopped taking messages (a script that runs away) gets the rest as scripts,
// which wait in the same queue, behind these.
constexpr std::size_t event_bytes_lent_bound = 16 * 1024 * 1024;

gboolean on_page_message(WebKitWebView*, WebKitUserMessage* message, gpointer data)
{
    if (g_strcmp0(webkit_user_message_get_name(message), page_extension_ready_message) != 0)
        return FALSE;
    static_cast<WebWindow*>(data)->page_extension = true;
    return TRUE;
}

// Its web process ended: the next one says again whether it has the extension.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data)
{
    static_cast<WebWindow*>(data)->page_extension = false;
}

void evaluate_with_base64(WebKitWebView* view, const BytesEvent& event)
{
    std::string script = event_script(event.event, event.with_base64_bytes());
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

struct LentEvent {
    std::shared_ptr<PageReplyBuffers> buffers;
    std::uint64_t lease;
    std::size_t size;
    std::shared_ptr<const BytesEvent> event;
};

void on_event_handed_over(GObject* source, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<LentEvent> lent(static_cast<LentEvent*>(data));
    lent->buffers->event_bytes_lent -= lent->size;
    give_back(lent->buffers, lent->lease);
    GError* error = nullptr;
    auto* view = WEBKIT_WEB_VIEW(source);
    WebKitUserMessage* taken = webkit_web_view_send_message_to_page_finish(view, result, &error);
    if (taken) {
        g_object_unref(taken);
        return;
    }
    // The page's extension could not take the bytes: they still reach the page, late
    // rather than never.
    std::fprintf(stderr, "Warning: an event's bytes reach the page as a script: %s\n", error ? error->message : "");
    g_clear_error(&error);
    evaluate_with_base64(view, *lent->event);
}

}  // namespace

void listen_to_page_extension(WebWindow& window)
{
    g_signal_connect(window.view, "user-message-received", G_CALLBACK(on_page_message), &window);
    g_signal_connect(window.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &window);
}

void hand_over_event(WebWindow& window, const std::shared_ptr<const BytesEvent>& event)
{
    auto& buffers = window.reply_buffers;
    const std::size_t size = event->bytes.size();
    if (size == 0 || buffers->event_bytes_lent + size > event_bytes_lent_bound)
        return evaluate_with_base64(window.view, *event);
    auto lease = buffers->buffers.fill(event->bytes);
    if (!lease) {
        std::fprintf(stderr, "Warning: an event's bytes reach the page as a script: %s\n", lease.error().c_str());
        return evaluate_with_base64(window.view, *event);
    }
    buffers->event_bytes_lent += size;
    GVariant* parameters = g_variant_new("(ssst)", event->event.c_str(), event->payload.text.c_str(),
                                         event->field.c_str(), static_cast<guint64>(lease->size));
    GUnixFDList* descriptors = g_unix_fd_list_new_from_array(&lease->descriptor, 1);
    WebKitUserMessage* message =
        webkit_user_message_new_with_fd_list(handed_over_event_message, parameters, descriptors);
    g_object_unref(descriptors);
    webkit_web_view_send_message_to_page(window.view, message, nullptr, on_event_handed_over,
                                         new LentEvent{buffers, lease->id, size, event});
}

}  // namespace platform
