// GDK works in logical ("application") pixels with an integer scale per monitor; the
// interface speaks physical pixels, so every rectangle is scaled on the way in and out.
#include "platform/window_placement/gtk_window_placement.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
// Xlib defines Status as a macro; here it is the platform layer's result type.
#undef Status

#include <cmath>

#include "platform/gtk/shell_impl.hpp"

// gdk_screen_get_active_window is deprecated but is the one GDK call that reads the
// window manager's active window.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace platform {
namespace {

// Multiplies position and size by the monitor's own scale: a 1920 by 1080 area at x 1920 with
// scale 2 becomes 3840 by 2160 at x 3840.
Monitor monitor_of(GdkMonitor* monitor)
{
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    double scale = gdk_monitor_get_scale_factor(monitor);
    return {{area.x * scale, area.y * scale, area.width * scale, area.height * scale}, scale};
}

// Carries out placement requests on the shell's GTK windows. Each call that takes a label looks
// the window up afresh through find(), so no window pointer is kept between calls. Several methods
// also need the underlying GdkWindow, which exists only once the widget is realised, and they
// handle its absence themselves.
class GtkWindowPlacement final : public WindowPlacement {
public:
    // The reference cast throws std::bad_cast when the shell's windows are not the GTK
    // implementation.
    explicit GtkWindowPlacement(DesktopShell& shell)
        : shell_(dynamic_cast<DesktopShell::Impl&>(shell.windows()))
    {
    }

    std::expected<bool, std::string> is_visible(std::string_view label) override
    {
        auto window = find(label);
        if (!window)
            return std::unexpected(window.error());
        return gtk_widget_get_visible(GTK_WIDGET(*window)) != FALSE;
    }

    // While a global hotkey's key grab is active, X reports the focused window as having
    // lost the focus; the window manager's record of the active window does not change,
    // so it is asked first.
    std::expected<bool, std::string> is_focused(std::string_view label) override
    {
        auto window = find(label);
        if (!window)
            return std::unexpected(window.error());
        GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(*window));
        // A window that is not realised or is hidden cannot have the focus, so the window manager
        // is not asked.
        if (!own || !gtk_widget_get_visible(GTK_WIDGET(*window)))
            return false;
        if (GdkWindow* active = gdk_screen_get_active_window(gtk_widget_get_screen(GTK_WIDGET(*window)))) {
            // Toplevels are compared because either GdkWindow may be a child inside its window.
            // The comparison comes before the unref, as GDK hands over a reference to the active
            // window that has to be released here.
            bool same = gdk_window_get_toplevel(active) == gdk_window_get_toplevel(own);
            g_object_unref(active);
            return same;
        }
        // Used when the window manager's record names no active window.
        return gtk_window_is_active(*window) != FALSE;
    }

    std::expected<std::vector<Monitor>, std::string> monitors() override
    {
        GdkDisplay* display = gdk_display_get_default();
        if (!display)
            return std::unexpected("no display");
        std::vector<Monitor> list;
        // GDK may return null for an index, for instance if a monitor has gone; such entries are
        // skipped.
        for (int i = 0, count = gdk_display_get_n_monitors(display); i < count; ++i)
            if (GdkMonitor* monitor = gdk_display_get_monitor(display, i))
                list.push_back(monitor_of(monitor));
        return list;
    }

    std::optional<Monitor> current_monitor(std::string_view label) override
    {
        auto window = find(label);
        if (!window)
            return std::nullopt;
        GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(*window));
        GdkDisplay* display = gdk_display_get_default();
        // A window that is not realised yet is on no monitor, so the answer is none.
        if (!gdk_window || !display)
            return std::nullopt;
        GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gdk_window);
        if (!monitor)
            return std::nullopt;
        return monitor_of(monitor);
    }

    std::optional<Monitor> primary_monitor() override
    {
        GdkDisplay* display = gdk_display_get_default();
        if (!display)
            return std::nullopt;
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        // X servers without RandR outputs name no primary monitor: the first one serves.
        if (!monitor && gdk_display_get_n_monitors(display) > 0)
            monitor = gdk_display_get_monitor(display, 0);
        if (!monitor)
            return std::nullopt;
        return monitor_of(monitor);
    }

    std::expected<Rect, std::string> outer_rect(std::string_view label) override
    {
        auto window = find(label);
        if (!window)
            return std::unexpected(window.error());
        int x = 0, y = 0, width = 0, height = 0;
        gtk_window_get_position(*window, &x, &y);
        gtk_window_get_size(*window, &width, &height);
        // GTK reports logical pixels: a window at 100, 50 sized 400 by 300 with scale 2 is
        // returned as 200, 100, 800 by 600.
        double scale = gtk_widget_get_scale_factor(GTK_WIDGET(*window));
        return Rect{x * scale, y * scale, width * scale, height * scale};
    }

    Status set_outer_rect(std::string_view label, int x, int y, int width, int height) override
    {
        auto window = find(label);
        if (!window)
            return std::unexpected(window.error());
        // Kept at 1 or more because it is the divisor below.
        int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(*window)));
        // Integer division drops fractions: at scale 2, a width of 801 becomes 400. GTK requires a
        // positive size, so a result of 0 is raised to 1.
        gtk_window_resize(*window, std::max(1, width / scale), std::max(1, height / scale));
        gtk_window_move(*window, x / scale, y / scale);
        return {};
    }

    Status set_min_size(std::string_view label, Size size) override
    {
        auto window = find(label);
        if (!window)
            return std::unexpected(window.error());
        GdkGeometry hints{};
        hints.min_width = size.width;
        hints.min_height = size.height;
        gtk_window_set_geometry_hints(*window, nullptr, &hints, GDK_HINT_MIN_SIZE);
        return {};
    }

    std::optional<std::uint64_t> native_handle(std::string_view label) override
    {
        auto window = find(label);
        if (!window)
            return std::nullopt;
        GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(*window));
        // Only an X11 window has an XID; under another GDK backend, such as Wayland, the answer is
        // none.
        if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window))
            return std::nullopt;
        return gdk_x11_window_get_xid(gdk_window);
    }

    Status show_inactive(std::string_view label) override
    {
        auto window = find(label);
        if (!window)
            return std::unexpected(window.error());
        gboolean focus_on_map = gtk_window_get_focus_on_map(*window);
        // Has to precede the show call, since GTK reads the property when the window is mapped.
        // The earlier value is put back afterwards so that later ordinary shows behave as before.
        gtk_window_set_focus_on_map(*window, FALSE);
        gtk_widget_show(GTK_WIDGET(*window));
        gtk_window_set_focus_on_map(*window, focus_on_map);
        return {};
    }

    Status set_topmost(std::string_view label) override
    {
        auto window = find(label);
        if (!window)
            return std::unexpected(window.error());
        // This is a request to the window manager, which is free to ignore it.
        gtk_window_set_keep_above(*window, TRUE);
        return {};
    }

    Status set_ignore_cursor(std::string_view label, bool ignore) override
    {
        auto window = find(label);
        if (!window)
            return std::unexpected(window.error());
        GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(*window));
        if (!gdk_window)
            return std::unexpected("the window is not realised yet");
        if (ignore) {
            // With an empty input region no point of the window takes pointer events, so they go
            // to whatever lies beneath. The call does not take over the region, so it is destroyed
            // here.
            cairo_region_t* empty = cairo_region_create();
            gdk_window_input_shape_combine_region(gdk_window, empty, 0, 0);
            cairo_region_destroy(empty);
        } else {
            // A null region removes the input shape, and the whole window takes pointer events
            // again.
            gdk_window_input_shape_combine_region(gdk_window, nullptr, 0, 0);
        }
        return {};
    }

    Status clear_region(std::string_view label) override
    {
        auto window = find(label);
        if (!window)
            return std::unexpected(window.error());
        // Null removes the widget's shape, giving back the full rectangle.
        gtk_widget_shape_combine_region(GTK_WIDGET(*window), nullptr);
        return {};
    }

    std::expected<Point, std::string> cursor_position() override
    {
        GdkDisplay* display = gdk_display_get_default();
        // Each step is null when the one before it is, so the single test below covers a missing
        // display, seat or pointer.
        GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (!pointer)
            return std::unexpected("no pointer device");
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
        // The scale is that of the monitor under the pointer: 100, 50 on a monitor with scale 2
        // becomes 200, 100. If no monitor is found the values pass through unchanged.
        double scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
        return Point{x * scale, y * scale};
    }

    Status set_icon(std::string_view label, const IconImage& icon) override
    {
        auto window = find(label);
        if (!window)
            return std::unexpected(window.error());
        // Non-positive sides are refused before the casts, which would turn a negative number into
        // a huge one. Four bytes per pixel are expected, so a 32 by 32 icon needs exactly 4096.
        if (icon.width <= 0 || icon.height <= 0 ||
            icon.rgba.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4)
            return std::unexpected("the icon image has the wrong size");
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                     icon.height, icon.width * 4, nullptr, nullptr);
        gtk_window_set_icon(*window, pixbuf);  // keeps its own reference, copies nothing
        g_object_unref(pixbuf);
        return {};
    }

private:
    std::expected<GtkWindow*, std::string> find(std::string_view label)
    {
        auto window = shell_.require(label);
        if (!window)
            return std::unexpected(window.error());
        // The window still belongs to the shell; callers use the pointer within the one call and
        // do not release it.
        return GTK_WINDOW((*window)->window);
    }

    // A reference only: the shell must outlive this object.
    DesktopShell::Impl& shell_;
};

}  // namespace

std::unique_ptr<WindowPlacement> gtk_window_placement(DesktopShell& shell)
{
    return std::make_unique<GtkWindowPlacement>(shell);
}

}  // namespace platform
