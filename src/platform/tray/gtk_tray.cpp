// GtkStatusIcon is deprecated in GTK 3 but still the only tray facility on X11 that
// reports which button was clicked; the XEmbed tray it speaks is widely supported.
#include <gtk/gtk.h>

#include <cstdio>

#include "platform/tray/gtk_tray.hpp"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace platform {
namespace {

struct TrayState {
    TrayDefinition definition;
    GtkStatusIcon* icon = nullptr;
    GtkWidget* menu = nullptr;
    std::vector<std::string> item_ids;  // kept apart so that each menu item points at one
};

void on_item_activated(GtkMenuItem*, gpointer data)
{
    auto* entry = static_cast<std::pair<TrayState*, std::size_t>*>(data);
    TrayState& tray = *entry->first;
    if (tray.definition.on_menu)
        tray.definition.on_menu(tray.item_ids[entry->second]);
}

TrayIconEvent::Button button_of(guint button)
{
    if (button == 3)
        return TrayIconEvent::Button::right;
    if (button == 2)
        return TrayIconEvent::Button::middle;
    return TrayIconEvent::Button::left;
}

gboolean on_button(GtkStatusIcon*, GdkEventButton* event, gpointer data)
{
    auto& tray = *static_cast<TrayState*>(data);
    TrayIconEvent report;
    report.kind = event->type == GDK_2BUTTON_PRESS ? TrayIconEvent::Kind::double_click : TrayIconEvent::Kind::click;
    report.button = button_of(event->button);
    report.state =
        event->type == GDK_BUTTON_RELEASE ? TrayIconEvent::ButtonState::up : TrayIconEvent::ButtonState::down;
    bool opens_menu = report.state == TrayIconEvent::ButtonState::up &&
                      (report.button == TrayIconEvent::Button::right ||
                       (report.button == TrayIconEvent::Button::left && tray.definition.menu_on_left_click));
    if (tray.definition.on_icon)
        tray.definition.on_icon(report);
    if (opens_menu)
        gtk_menu_popup_at_pointer(GTK_MENU(tray.menu), reinterpret_cast<GdkEvent*>(event));
    return TRUE;
}

// Without a tray host (a panel with a notification area) the icon has nowhere to show,
// and a program started in the tray could not be reached from it: say so once.
gboolean warn_when_not_embedded(gpointer data)
{
    auto& tray = *static_cast<TrayState*>(data);
    if (!gtk_status_icon_is_embedded(tray.icon))
        std::fprintf(stderr, "Warning: no system tray is running; start %s again to open its window\n",
                     tray.definition.tooltip.c_str());
    return G_SOURCE_REMOVE;
}

class GtkTray final : public Tray {
public:
    std::expected<void, std::string> create(TrayDefinition definition) override
    {
        auto state = std::make_unique<TrayState>();
        state->definition = std::move(definition);
        const TrayDefinition& d = state->definition;

        state->menu = gtk_menu_new();
        if (!state->menu)
            return std::unexpected("could not create the tray menu");
        g_object_ref_sink(state->menu);
        for (std::size_t i = 0; i < d.items.size(); ++i) {
            state->item_ids.push_back(d.items[i].id);
            GtkWidget* item = gtk_menu_item_new_with_label(d.items[i].label.c_str());
            if (!item)
                return std::unexpected("could not create the tray menu item " + d.items[i].id);
            gtk_widget_set_sensitive(item, d.items[i].enabled);
            auto* link = new std::pair<TrayState*, std::size_t>(state.get(), i);
            g_signal_connect_data(
                item, "activate", G_CALLBACK(on_item_activated), link,
                [](gpointer data, GClosure*) { delete static_cast<std::pair<TrayState*, std::size_t>*>(data); },
                GConnectFlags(0));
            gtk_menu_shell_append(GTK_MENU_SHELL(state->menu), item);
        }
        gtk_widget_show_all(state->menu);

        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(d.icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, d.icon.width,
                                                     d.icon.height, d.icon.width * 4, nullptr, nullptr);
        if (!pixbuf)
            return std::unexpected("could not create the tray icon's image");
        state->icon = gtk_status_icon_new_from_pixbuf(pixbuf);
        g_object_unref(pixbuf);
        if (!state->icon)
            return std::unexpected("could not create the tray icon");
        gtk_status_icon_set_name(state->icon, d.id.c_str());
        gtk_status_icon_set_title(state->icon, d.tooltip.c_str());
        gtk_status_icon_set_tooltip_text(state->icon, d.tooltip.c_str());
        g_signal_connect(state->icon, "button-press-event", G_CALLBACK(on_button), state.get());
        g_signal_connect(state->icon, "button-release-event", G_CALLBACK(on_button), state.get());
        gtk_status_icon_set_visible(state->icon, TRUE);
        g_timeout_add_seconds(5, warn_when_not_embedded, state.get());
        trays_.push_back(std::move(state));
        return {};
    }

private:
    // Kept for the life of the process: nothing removes the tray before it ends.
    std::vector<std::unique_ptr<TrayState>> trays_;
};

}  // namespace

std::unique_ptr<Tray> gtk_tray() { return std::make_unique<GtkTray>(); }

}  // namespace platform
