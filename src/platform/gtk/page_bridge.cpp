// The pages' bridge: every message a page posts is read with the strict reader and
// answered exactly once through WebKit's script message reply, which settles the
// promise the page's postMessage returned.
#include <cstdio>
#include <memory>

#include "platform/desktop/bridge_protocol.hpp"
#include "platform/desktop/origin.hpp"
#include "platform/gtk/shell_impl.hpp"

namespace platform {
namespace {

// The one answer a page message is owed. Whoever ends up holding it answers on the
// main thread; if it is dropped unanswered (a call lost on the way), the page still
// gets an error instead of a promise that never settles.
class PageAnswer {
public:
    PageAnswer(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply))
        , context_(JSC_CONTEXT(g_object_ref(context)))
    {
    }
    PageAnswer(const PageAnswer&) = delete;
    PageAnswer& operator=(const PageAnswer&) = delete;

    ~PageAnswer()
    {
        if (!reply_)
            return;
        // The last holder may be a worker thread; WebKit is only touched on the main one.
        auto* dropped = new Unanswered{reply_, context_};
        g_main_context_invoke(nullptr, answer_dropped, dropped);
    }

    void settle(bool ok, Reply reply)
    {
        if (!reply_)
            return;
        if (ok)
            return_text(reply);
        else
            webkit_script_message_reply_return_error_message(reply_, error_text(std::move(reply)).c_str());
        release(reply_, context_);
        reply_ = nullptr;
        context_ = nullptr;
    }

private:
    struct Unanswered {
        WebKitScriptMessageReply* reply;
        JSCContext* context;
    };

    static gboolean answer_dropped(gpointer data)
    {
        std::unique_ptr<Unanswered> dropped(static_cast<Unanswered*>(data));
        webkit_script_message_reply_return_error_message(dropped->reply, "the call ended without an answer");
        release(dropped->reply, dropped->context);
        return G_SOURCE_REMOVE;
    }

    static void release(WebKitScriptMessageReply* reply, JSCContext* context)
    {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }

    // The page receives the JSON text as one string and parses it itself, which is
    // far cheaper for large replies than any structured conversion on the way.
    void return_text(Reply& reply)
    {
        reply.prepare_for_page();
        const std::string& text = reply.page_text();
        GBytes* bytes = g_bytes_new_static(text.data(), text.size());
        JSCValue* value = jsc_value_new_string_from_bytes(context_, bytes);
        g_bytes_unref(bytes);
        webkit_script_message_reply_return_value(reply_, value);
        g_object_unref(value);
    }

    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
};

Responder responder_for(WebKitScriptMessageReply* reply, JSCValue* message)
{
    auto answer = std::make_shared<PageAnswer>(reply, jsc_value_get_context(message));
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
    Responder answer = responder_for(reply, message);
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
    source.shell->handle_message(source, std::string_view(text ? text : "", size), std::move(answer));
    g_bytes_unref(bytes);
    return TRUE;
}

}  // namespace

void connect_bridge(WebKitUserContentManager* manager, WebWindow& window)
{
    std::string signal = std::string("script-message-with-reply-received::") + bridge_handler_name;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_script_message), &window);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, bridge_handler_name, nullptr);
}

void DesktopShell::Impl::handle_message(WebWindow& source, std::string_view text, Responder answer)
{
    auto message = parse_bridge_message(text);
    if (!message)
        return refuse(source, answer, message.error());
    if (auto* emitted = std::get_if<EmitMessage>(&*message)) {
        deliver_event(emitted->event, emitted->payload, emitted->target);
        return answer(true, Reply());
    }
    auto& invoke = std::get<InvokeMessage>(*message);
    Invocation invocation{std::move(invoke.command), std::move(invoke.args), source.definition.label,
                          std::move(answer)};
    if (!on_invoke)
        return invocation.respond(false, json::Value("the program is not ready for calls yet"));
    on_invoke(std::move(invocation));
}

void DesktopShell::Impl::deliver_event(const std::string& event, const Reply& payload,
                                       const std::optional<std::string>& target)
{
    std::string script = event_script(event, payload);
    for (const auto& window : web_windows)
        if (window->view && (!target || *target == window->definition.label))
            webkit_web_view_evaluate_javascript(window->view, script.c_str(), static_cast<gssize>(script.size()),
                                                nullptr, nullptr, nullptr, nullptr, nullptr);
}

void DesktopShell::Impl::emit(std::string event, Reply payload, std::optional<std::string> target)
{
    post([this, event = std::move(event), payload = std::move(payload), target = std::move(target)] {
        deliver_event(event, payload, target);
    });
}

}  // namespace platform
