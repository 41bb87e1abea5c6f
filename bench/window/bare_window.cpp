// The baseline of the window benchmarks: one GTK window holding one WebKitGTK web view
// that shows a trivial page, and nothing else. It runs until it is told to stop.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>

namespace {

constexpr const char* trivial_page = "<!doctype html><html><head><meta charset=\"utf-8\"><title>Bare</title></head>"
                                     "<body><p>A trivial page.</p></body></html>";

gboolean stop(gpointer)
{
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Bare window");
    // The size of the program's main window.
    gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), trivial_page, nullptr);
    gtk_widget_show_all(window);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_unix_signal_add(SIGTERM, stop, nullptr);
    g_unix_signal_add(SIGINT, stop, nullptr);
    gtk_main();
    return 0;
}
