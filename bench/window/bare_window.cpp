// The baseline of the window benchmarks: one GTK window holding one WebKitGTK web view
// that shows a trivial page, and nothing else. The view is made as the program makes
// its own (the same settings, a web context with its data and cache kept on disk), so
// that what the program costs beyond it is the program's own; its web process runs
// with the script engine options the program's pages run with. It runs until it is
// told to stop.
#include "platform/gtk/page_extension/script_engine_options.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <string>

namespace {

constexpr const char* trivial_page = "<!doctype html><html><head><meta charset=\"utf-8\"><title>Bare</title></head>"
                                     "<body><p>A trivial page.</p></body></html>";

// The program's page extension sets them in its web processes; this window has none,
// and its web process reads them from the environment it inherits.
void give_web_processes_the_script_engine_options()
{
    for (const auto& option : page_extension::script_engine_options)
        g_setenv((std::string("JSC_") + option.name).c_str(), std::to_string(option.value).c_str(), TRUE);
}

gboolean stop(gpointer)
{
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

WebKitWebContext* new_web_context()
{
    gchar* data = g_build_filename(g_get_user_data_dir(), "zintra-bare-window", "webview", nullptr);
    gchar* cache = g_build_filename(g_get_user_cache_dir(), "zintra-bare-window", "webview", nullptr);
    WebKitWebsiteDataManager* manager =
        webkit_website_data_manager_new("base-data-directory", data, "base-cache-directory", cache, nullptr);
    // The program's own check of each web process's memory, every 300 s.
    WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_poll_interval(memory, 300);
    auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                    "memory-pressure-settings", memory, nullptr));
    webkit_memory_pressure_settings_free(memory);
    g_object_unref(manager);
    g_free(data);
    g_free(cache);
    return context;
}

GtkWidget* new_web_view(WebKitWebContext* context)
{
    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
        "enable-back-forward-navigation-gestures", FALSE, "hardware-acceleration-policy",
        WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
    g_object_unref(settings);
    return view;
}

}  // namespace

int main(int argc, char** argv)
{
    give_web_processes_the_script_engine_options();
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Bare window");
    // The size of the program's main window.
    gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
    WebKitWebContext* context = new_web_context();
    GtkWidget* view = new_web_view(context);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), trivial_page, nullptr);
    gtk_widget_show_all(window);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_unix_signal_add(SIGTERM, stop, nullptr);
    g_unix_signal_add(SIGINT, stop, nullptr);
    gtk_main();
    g_object_unref(context);
    return 0;
}
