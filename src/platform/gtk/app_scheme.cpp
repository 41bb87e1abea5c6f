// Serves the embedded front end on the app's own URL scheme, with the app's content
// security policy on every response.
#include "platform/desktop/origin.hpp"
#include "platform/gtk/shell_impl.hpp"

namespace platform {
namespace {

// Finishing with an error leaves ownership of the GError with the caller, hence the free
// afterwards.
void refuse(WebKitURISchemeRequest* request, const char* reason)
{
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, reason);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data)
{
    auto& shell = *static_cast<DesktopShell::Impl*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    // A request without a URI is refused like a foreign one, before `serve` is asked for anything.
    if (!uri || !is_app_origin(uri))
        return refuse(request, "not part of the app's origin");

    const char* path = webkit_uri_scheme_request_get_path(request);
    SchemeResponse answer = shell.options.serve(path ? path : "/");

    // Copies the body, so the stream stays readable after `answer` goes out of scope, even if
    // WebKit reads it later.
    GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    // The length is given explicitly, so the engine knows the body's size in advance; -1 would
    // mean unknown.
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());

    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", shell.options.content_security_policy.c_str());
    // Stops the engine from guessing another type than the one declared.
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    // A cached copy may be kept but must be revalidated before it is used again.
    soup_message_headers_append(headers, "Cache-Control", "no-cache");
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers

    webkit_uri_scheme_request_finish_with_response(request, response);
    // The request and response hold their own references by now; these calls release only the ones
    // created here, the bytes being kept alive by the stream.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

// Needs shell.context to exist already, and should run before a page on this scheme is loaded.
void register_app_scheme(DesktopShell::Impl& shell)
{
    std::string scheme(app_scheme);
    // The handler receives a bare pointer with no destroy callback, so `shell` must stay at this
    // address for as long as the context can deliver requests.
    webkit_web_context_register_uri_scheme(shell.context, scheme.c_str(), on_scheme_request, &shell, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(shell.context);
    // Treats the scheme as secure, like https, so its pages are not handled as insecure content.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    // Lets cross-origin requests to this scheme go through the CORS checks instead of being
    // rejected for their scheme alone.
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace platform
