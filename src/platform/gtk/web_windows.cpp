// The program's windows: a GTK window around one web view each, and the window
// operations the commands ask for.
#include <fmt/format.h>

#include <cstdio>

#include "platform/desktop/bridge_protocol.hpp"
#include "platform/desktop/origin.hpp"
#include "platform/gtk/shell_impl.hpp"

namespace platform {
namespace {

// Returning TRUE tells WebKit that the decision was made here, FALSE leaves it to WebKit's own
// handling. Navigation to the app's own pages and about:blank thus goes ahead, while a link to
// another site is ignored and the current page stays where it is.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    // A new window is refused whatever its address, so a page cannot open a view that
    // create_window did not set up. With responses and new windows dealt with, what is left is a
    // plain navigation, which makes the cast below valid.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitURIRequest* request =
        webkit_navigation_action_get_request(webkit_navigation_policy_decision_get_navigation_action(navigation));
    // The view borrows the request's string, so it must not be kept beyond this handler.
    std::string_view uri = webkit_uri_request_get_uri(request);
    if (is_app_origin(uri) || uri == "about:blank")
        return FALSE;
    // Web links leave through open_external, in the user's browser.
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// A page whose web process died would stay blank; load it afresh instead.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data)
{
    // An end asked for through the API was deliberate, and a reload would start again what was
    // just stopped. It is noted and the page is left as it is.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
        std::fprintf(stderr, "Note: the page of window %s was ended by the engine\n",
                     static_cast<WebWindow*>(data)->definition.label.c_str());
        return;
    }
    const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory" : "ended unexpectedly";
    std::fprintf(stderr, "Warning: the page of window %s %s; reloading it\n",
                 static_cast<WebWindow*>(data)->definition.label.c_str(), why);
    // load_page would do nothing here, because page_requested is still set from the first load, so
    // the reload goes straight to the view.
    webkit_web_view_reload(view);
}

// Closing from the title bar or window manager takes the same path as request_close. Returning
// TRUE stops GTK's default handler, which would destroy the window even after the window-event
// handler had answered prevent.
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data)
{
    auto& window = *static_cast<WebWindow*>(data);
    window.shell->close_requested(window);
    return TRUE;  // close_requested destroys the window itself when that is allowed
}

// Connected to both focus-in and focus-out. The handler gets the same focus_changed event for
// either, so it is not told which way the focus went, and its verdict is ignored. FALSE lets GTK
// carry on with its own focus handling.
gboolean on_focus_change(GtkWidget*, GdkEvent*, gpointer data)
{
    auto& window = *static_cast<WebWindow*>(data);
    if (window.shell->on_window_event)
        window.shell->on_window_event(window.definition.label, WindowEvent::focus_changed);
    return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data)
{
    // The flag follows the state that GTK reports, not our minimize and unminimize calls, which
    // merely ask for a change. A window iconified from the taskbar is therefore recorded as well.
    static_cast<WebWindow*>(data)->minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    return FALSE;
}

// Connected when the definition has load_when_first_shown. The map signal comes again after each
// hide and show; load_page ignores the repeats.
void on_map(GtkWidget*, gpointer data)
{
    auto& window = *static_cast<WebWindow*>(data);
    window.shell->load_page(window);
}

// The record stays in web_windows with null pointers, because callers up the stack, such as
// close_requested, still hold a reference to it. find skips it from now on, and a later create
// removes it unless it is the first.
void on_destroy(GtkWidget*, gpointer data)
{
    auto& window = *static_cast<WebWindow*>(data);
    window.window = nullptr;
    window.view = nullptr;
}

// Each window needs a manager of its own, since the bridge and the label script differ from window
// to window. The caller owns the returned reference.
WebKitUserContentManager* content_manager_for(WebWindow& window)
{
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    connect_bridge(manager, window);
    std::string script = label_script(window.definition.label);
    // Injected at document start, the script has run before the page's own scripts, which can then
    // rely on it. Embedded frames do not get it. The two null lists mean no restriction by
    // address.
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, user_script);
    // The manager holds its own reference to the script, so ours can go at once.
    webkit_user_script_unref(user_script);
    return manager;
}

// Must run before the window is realised, because the visual chosen at the end cannot take effect
// on a window that already has its surface.
void apply_window_settings(GtkWindow* window, const WindowDefinition& definition)
{
    gtk_window_set_title(window, definition.title.c_str());
    gtk_window_set_default_size(window, definition.size.width, definition.size.height);
    if (definition.min_size) {
        GdkGeometry hints{};
        hints.min_width = definition.min_size->width;
        hints.min_height = definition.min_size->height;
        // GTK reads the fields named by the mask and no others, so the zeros left in the rest of
        // the hints do not count.
        gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    // GTK sizes a window that cannot be resized by its size request and disregards the default
    // size. Without this line such a window would shrink to what its contents ask for.
    if (!definition.resizable)
        gtk_widget_set_size_request(GTK_WIDGET(window), definition.size.width, definition.size.height);
    gtk_window_set_resizable(window, definition.resizable);
    gtk_window_set_decorated(window, definition.decorations);
    gtk_window_set_keep_above(window, definition.always_on_top);
    gtk_window_set_skip_taskbar_hint(window, !definition.in_taskbar);
    gtk_window_set_skip_pager_hint(window, !definition.in_taskbar);
    gtk_window_set_focus_on_map(window, definition.focus_on_create);
    gtk_window_set_accept_focus(window, TRUE);
    if (definition.transparent) {
        GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
        // The lookup gives null on a screen without an alpha channel; the window then keeps its
        // ordinary visual. App-paintable below stops GTK from filling the window with the theme's
        // background.
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen))
            gtk_widget_set_visual(GTK_WIDGET(window), visual);
        gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
    }
}

}  // namespace

// The slash is put in here, so the path comes without a leading one: "index.html" gives app_origin
// followed by "/index.html".
std::string DesktopShell::Impl::page_uri(const WindowDefinition& definition) const
{
    return fmt::format("{}/{}", app_origin, definition.path);
}

// Builds the record, its view and its window, connects the signals, then loads the page or leaves
// that to the first map. It neither checks for a duplicate label nor shows the window. The
// handlers get the record's address as their data; it is on the heap, so that address holds when
// web_windows grows or shifts.
std::expected<void, std::string> DesktopShell::Impl::create_window(const WindowDefinition& definition)
{
    auto owned = std::make_unique<WebWindow>();
    WebWindow& window = *owned;
    window.shell = this;
    window.definition = definition;

    WebKitUserContentManager* manager = content_manager_for(window);
    // Every page runs in the first window's web process: one process holds the front
    // end's code once instead of once per window.
    WebKitWebView* related = web_windows.empty() ? nullptr : web_windows.front()->view;
    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
        "enable-back-forward-navigation-gestures", FALSE, "hardware-acceleration-policy",
        WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
    // A view made beside a related one takes that view's web context along with its process.
    const char* owner_property = related ? "related-view" : "web-context";
    gpointer owner = related ? static_cast<gpointer>(related) : static_cast<gpointer>(context);
    // The related view, context, content manager and automation flag can be set at construction
    // and not later, hence one call with all of them.
    window.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, owner_property, owner, "user-content-manager",
                                               manager, "settings", settings, "is-controlled-by-automation",
                                               options.automation ? TRUE : FALSE, nullptr));
    // The view took its own references. Dropping ours before the null check also covers the
    // failure path.
    g_object_unref(manager);
    g_object_unref(settings);
    if (!window.view)
        return std::unexpected(fmt::format("could not create the web view of window {}", definition.label));

    window.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    apply_window_settings(GTK_WINDOW(window.window), definition);
    if (definition.transparent) {
        GdkRGBA transparent{0, 0, 0, 0};
        webkit_web_view_set_background_color(window.view, &transparent);
    }
    // The container takes over the view's floating reference, so destroying the window takes the
    // view along; on_destroy clears both pointers for that reason. The view is marked visible now,
    // but appears when the window itself is shown.
    gtk_container_add(GTK_CONTAINER(window.window), GTK_WIDGET(window.view));
    gtk_widget_show(GTK_WIDGET(window.view));

    g_signal_connect(window.view, "decide-policy", G_CALLBACK(on_decide_policy), &window);
    g_signal_connect(window.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &window);
    listen_to_page_extension(window);
    g_signal_connect(window.window, "delete-event", G_CALLBACK(on_delete_event), &window);
    g_signal_connect(window.window, "focus-in-event", G_CALLBACK(on_focus_change), &window);
    g_signal_connect(window.window, "focus-out-event", G_CALLBACK(on_focus_change), &window);
    g_signal_connect(window.window, "window-state-event", G_CALLBACK(on_window_state), &window);
    g_signal_connect(window.window, "destroy", G_CALLBACK(on_destroy), &window);

    if (definition.load_when_first_shown)
        g_signal_connect(window.window, "map", G_CALLBACK(on_map), &window);
    else
        load_page(window);
    // The reference `window` stays valid after the move, since the pointer changes owner and the
    // record does not move.
    web_windows.push_back(std::move(owned));
    return {};
}

// Loads once per record: page_requested stays set, so hiding and showing a window keeps its page
// and the page's state.
void DesktopShell::Impl::load_page(WebWindow& window)
{
    if (window.page_requested || !window.view)
        return;
    window.page_requested = true;
    webkit_web_view_load_uri(window.view, page_uri(window.definition).c_str());
}

// Reached from delete-event and from request_close. With no handler set, the window closes.
// gtk_widget_destroy emits the destroy signal before it returns, so on_destroy has cleared the
// pointers by then.
void DesktopShell::Impl::close_requested(WebWindow& window)
{
    if (!window.window)
        return;
    if (on_window_event &&
        on_window_event(window.definition.label, WindowEvent::close_requested) == EventVerdict::prevent)
        return;
    gtk_widget_destroy(window.window);
}

// Records of destroyed windows are passed over, so a label is free again as soon as its window is
// gone. Do not keep the pointer for later: once the window is destroyed, a create may free the
// record.
WebWindow* DesktopShell::Impl::find(std::string_view label) const
{
    for (const auto& window : web_windows)
        if (window->window && window->definition.label == label)
            return window.get();
    return nullptr;
}

std::expected<WebWindow*, std::string> DesktopShell::Impl::require(std::string_view label) const
{
    if (WebWindow* window = find(label))
        return window;
    return std::unexpected(fmt::format("window not found: {}", label));
}

bool DesktopShell::Impl::exists(std::string_view label) const { return find(label) != nullptr; }

// Shared body of the simple operations. As require finds only windows that still exist, the
// operation does not get a null window. Success means that the call was made, not that the window
// manager has already complied.
template <class Operation>
static Status on_window(const DesktopShell::Impl& shell, std::string_view label, Operation&& operation)
{
    auto window = shell.require(label);
    if (!window)
        return std::unexpected(window.error());
    operation(**window, GTK_WINDOW((*window)->window));
    return {};
}

// Old records are cleared before create_window runs, which needs the front record for its related
// view. The front one fails the erase condition, so front() keeps naming the same record while
// later ones shift.
Status DesktopShell::Impl::create(const WindowDefinition& definition)
{
    if (exists(definition.label))
        return std::unexpected(fmt::format("window {} exists already", definition.label));
    // Windows destroyed earlier leave their records behind; the first (the main
    // window, whose web process the others share) is never destroyed.
    std::erase_if(web_windows, [&](const auto& window) { return !window->window && window != web_windows.front(); });
    // On success create_window has appended its record last, which is what makes back() below the
    // new window.
    if (auto created = create_window(definition); !created)
        return created;
    // Realised now, so that its input shape can be set before it is first shown.
    gtk_widget_realize(web_windows.back()->window);
    return {};
}

// Closes without asking: unlike request_close, it does not go through the window-event handler.
Status DesktopShell::Impl::destroy(std::string_view label)
{
    return on_window(*this, label, [](WebWindow&, GtkWindow* w) { gtk_widget_destroy(GTK_WIDGET(w)); });
}

// For a window with a deferred page, the first show triggers map and so starts the load.
Status DesktopShell::Impl::show(std::string_view label)
{
    return on_window(*this, label, [](WebWindow&, GtkWindow* w) { gtk_widget_show(GTK_WIDGET(w)); });
}
Status DesktopShell::Impl::hide(std::string_view label)
{
    return on_window(*this, label, [](WebWindow&, GtkWindow* w) { gtk_widget_hide(GTK_WIDGET(w)); });
}
Status DesktopShell::Impl::unminimize(std::string_view label)
{
    return on_window(*this, label, [](WebWindow&, GtkWindow* w) { gtk_window_deiconify(w); });
}
Status DesktopShell::Impl::focus(std::string_view label)
{
    // Presenting raises the window; grabbing the focus for the view then sends the keys to the
    // page.
    return on_window(*this, label, [](WebWindow& window, GtkWindow* w) {
        gtk_window_present(w);
        gtk_widget_grab_focus(GTK_WIDGET(window.view));
    });
}
Status DesktopShell::Impl::minimize(std::string_view label)
{
    return on_window(*this, label, [](WebWindow&, GtkWindow* w) { gtk_window_iconify(w); });
}
std::expected<bool, std::string> DesktopShell::Impl::is_maximized(std::string_view label) const
{
    auto window = require(label);
    if (!window)
        return std::unexpected(window.error());
    return gtk_window_is_maximized(GTK_WINDOW((*window)->window)) != FALSE;
}
Status DesktopShell::Impl::maximize(std::string_view label)
{
    return on_window(*this, label, [](WebWindow&, GtkWindow* w) { gtk_window_maximize(w); });
}
Status DesktopShell::Impl::unmaximize(std::string_view label)
{
    return on_window(*this, label, [](WebWindow&, GtkWindow* w) { gtk_window_unmaximize(w); });
}
// Success means that the request was delivered. The handler may have kept the window open.
Status DesktopShell::Impl::request_close(std::string_view label)
{
    auto window = require(label);
    if (!window)
        return std::unexpected(window.error());
    close_requested(**window);
    return {};
}
// Both calls are requests, and the window manager may settle on another size or place.
Status DesktopShell::Impl::set_geometry(std::string_view label, int x, int y, int width, int height)
{
    return on_window(*this, label, [&](WebWindow&, GtkWindow* w) {
        gtk_window_resize(w, width, height);
        gtk_window_move(w, x, y);
    });
}
Status DesktopShell::Impl::start_dragging(std::string_view label)
{
    auto window = require(label);
    if (!window)
        return std::unexpected(window.error());
    // Null until the window is realised. create does that at once, so a hidden window can pass
    // this test too.
    GdkWindow* surface = gtk_widget_get_window((*window)->window);
    if (!surface)
        return std::unexpected(fmt::format("window {} is not shown", label));
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(surface));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer)
        return std::unexpected(std::string("no pointer to drag the window with"));
    // The request arrives after the page saw the press; when the button is already up
    // again, a drag started now would carry the window along with no button held.
    GdkModifierType buttons{};
    gdk_device_get_state(pointer, surface, nullptr, &buttons);
    // A request that comes too late is reported as success, since there is nothing left to drag.
    if (!(buttons & GDK_BUTTON1_MASK))
        return {};
    gint x = 0, y = 0;
    // These are coordinates on the whole screen, not within the window, as the move drag expects.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // The press that started the drag went to the page, not to GTK, so there is no
    // current event to take the button and time from.
    gtk_window_begin_move_drag(GTK_WINDOW((*window)->window), GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
    return {};
}

Status DesktopShell::Impl::clear_background(std::string_view label)
{
    // Clears the view's background alone. The desktop shows through only if the window behind it
    // was also made transparent when it was created.
    return on_window(*this, label, [](WebWindow& window, GtkWindow*) {
        GdkRGBA transparent{0, 0, 0, 0};
        webkit_web_view_set_background_color(window.view, &transparent);
    });
}

}  // namespace platform
