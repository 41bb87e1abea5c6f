// Accepts WebKitWebDriver's automation session: the driver gets the real main window's
// web view, so end-to-end tests drive the program as the user sees it.
#include <cstdio>

#include "platform/gtk/shell_impl.hpp"

namespace platform {
namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data)
{
    auto& shell = *static_cast<DesktopShell::Impl*>(data);
    WebWindow* main = shell.find("main");
    return main ? main->view : nullptr;
}

// The driver's session ends with the program, or when the driver closes it; one that ends
// while the program still runs leaves the driver nothing to talk to, so it is said.
void on_session_gone(gpointer, GObject*) { std::fputs("Note: the automation session ended\n", stderr); }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data)
{
    static unsigned started = 0;
    if (++started > 1)
        std::fputs("Note: another automation session started, in place of the one before\n", stderr);
    g_object_weak_ref(G_OBJECT(session), on_session_gone, nullptr);
    auto& shell = *static_cast<DesktopShell::Impl*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, shell.options.product_name.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(shell.options.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                        static_cast<guint64>(micro));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

void enable_automation(DesktopShell::Impl& shell)
{
    webkit_web_context_set_automation_allowed(shell.context, TRUE);
    g_signal_connect(shell.context, "automation-started", G_CALLBACK(on_automation_started), &shell);
}

}  // namespace platform
