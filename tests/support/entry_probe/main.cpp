// zintra_entry_probe [--title T] [--clipboard TEXT | --clipboard-image]
// Prints "window <id>" once the window is mapped, then "text <entry text>" after every
// change. With --clipboard it owns the clipboard with that text (or a small picture),
// as another program the user copied from.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void print_line(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void on_changed(GtkEditable* editable, gpointer)
{
    print_line(std::string("text ") + gtk_entry_get_text(GTK_ENTRY(editable)));
}

gboolean on_mapped(GtkWidget* window, GdkEvent*, gpointer)
{
    print_line("window " + std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(window))));
    return FALSE;
}

}  // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    std::string title = "Entry probe";
    const char* clipboard_text = nullptr;
    bool clipboard_image = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--title") == 0 && i + 1 < argc)
            title = argv[++i];
        else if (std::strcmp(argv[i], "--clipboard") == 0 && i + 1 < argc)
            clipboard_text = argv[++i];
        else if (std::strcmp(argv[i], "--clipboard-image") == 0)
            clipboard_image = true;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 60);
    GtkWidget* entry = gtk_entry_new();
    gtk_container_add(GTK_CONTAINER(window), entry);
    g_signal_connect(entry, "changed", G_CALLBACK(on_changed), nullptr);
    g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);

    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (clipboard_text)
        gtk_clipboard_set_text(clipboard, clipboard_text, -1);
    if (clipboard_image) {
        GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 4);
        gdk_pixbuf_fill(picture, 0x3366ccff);
        gtk_clipboard_set_image(clipboard, picture);
        g_object_unref(picture);
    }
    gtk_main();
    return 0;
}
