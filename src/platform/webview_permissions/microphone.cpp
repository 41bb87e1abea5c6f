/*
 * Lets the app's own pages record audio in WebKitGTK. The entry point switches on media streams
 * for each live web view and connects a handler, which then decides each permission request as it
 * arrives.
 */
#include "platform/webview_permissions/microphone.hpp"

#include <cstdio>

#include "platform/desktop/origin.hpp"
#include "platform/gtk/shell_impl.hpp"

namespace platform {
namespace {

bool is_microphone_only(WebKitPermissionRequest* request)
{
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request))
        return false;
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    // A request for microphone and camera together is not granted in part: it fails this test as a
    // whole.
    return webkit_user_media_permission_is_for_audio_device(media) &&
           !webkit_user_media_permission_is_for_video_device(media) &&
           !webkit_user_media_permission_is_for_display_device(media);
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer)
{
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri || !is_app_origin(uri) || !is_microphone_only(request))
        return FALSE;
    webkit_permission_request_allow(request);
    return TRUE;
}

}  // namespace

void allow_microphone_for_app_pages(DesktopShell& shell)
{
    // The reference cast throws std::bad_cast if the shell's windows are not the GTK
    // implementation.
    auto& impl = dynamic_cast<DesktopShell::Impl&>(shell.windows());
    for (const auto& window : impl.web_windows) {
        if (!window->view) {
            std::fprintf(stderr, "Warning: no webview to configure for microphone permission: window %s is gone\n",
                         window->definition.label.c_str());
            continue;
        }
        WebKitSettings* settings = webkit_web_view_get_settings(window->view);
        // Without this setting pages have no working getUserMedia, and no request would reach the
        // handler.
        webkit_settings_set_enable_media_stream(settings, TRUE);
        g_signal_connect(window->view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
    }
}

}  // namespace platform
