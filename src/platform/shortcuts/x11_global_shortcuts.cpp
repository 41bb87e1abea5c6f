// Hotkeys as passive key grabs on the root window. X11 reports a grabbed key's press
// and release to the grabbing client wherever the focus is; with detectable
// auto-repeat a held key sends repeated presses and one release, and repeated presses
// are folded into one. A grab is made for every combination of the lock modifiers
// (Caps Lock, Num Lock) so that they do not stop the hotkey.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <array>
#include <map>

#include <fmt/format.h>

#include "platform/shortcuts/x11_global_shortcuts.hpp"
#include "platform/shortcuts/x11_keysyms.hpp"
#include "result/try.hpp"

namespace platform {
namespace {

// Alt is taken as Mod1 and Super as Mod4, their usual places in X11; the server's modifier map is
// not asked.
unsigned x11_modifiers(std::uint8_t modifiers)
{
    unsigned mask = 0;
    if (modifiers & modifier_shift)
        mask |= ShiftMask;
    if (modifiers & modifier_control)
        mask |= ControlMask;
    if (modifiers & modifier_alt)
        mask |= Mod1Mask;
    if (modifiers & modifier_super)
        mask |= Mod4Mask;
    return mask;
}

// The bits compared when an event comes in. Caps Lock, Num Lock and pointer button bits fall away,
// so Ctrl+O typed with Num Lock on still finds the grab stored for Ctrl+O.
constexpr unsigned relevant_modifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
constexpr std::array<unsigned, 4> lock_variants = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// A key and its modifiers without the lock bits, ordered by keycode and then modifiers so that it
// can be the key of grabs_.
struct Grab {
    KeyCode keycode = 0;
    unsigned modifiers = 0;
    bool operator<(const Grab& other) const
    {
        return keycode != other.keycode ? keycode < other.keycode : modifiers < other.modifiers;
    }
};

// Registration fills grabs_, and the event filter reads it to tell which hotkey a key event
// belongs to. Without an X11 display xdisplay_ stays null, no filter is installed and registering
// fails.
class X11GlobalShortcuts final : public GlobalShortcuts {
public:
    X11GlobalShortcuts()
    {
        display_ = gdk_display_get_default();
        if (display_ && GDK_IS_X11_DISPLAY(display_)) {
            xdisplay_ = gdk_x11_display_get_xdisplay(display_);
            root_ = DefaultRootWindow(xdisplay_);
            Bool supported = False;
            XkbSetDetectableAutoRepeat(xdisplay_, True, &supported);
            // The null window makes the filter see the events of all windows. It keeps this
            // object's address, so the object must stay in place until the destructor removes the
            // filter.
            gdk_window_add_filter(nullptr, &X11GlobalShortcuts::filter, this);
        }
    }
    ~X11GlobalShortcuts() override
    {
        if (!xdisplay_)
            return;
        gdk_window_remove_filter(nullptr, &X11GlobalShortcuts::filter, this);
        for (const auto& [grab, hotkey] : grabs_)
            ungrab(grab);
    }

    void set_handler(ShortcutHandler handler) override { handler_ = std::move(handler); }

    bool is_registered(const Hotkey& hotkey) const override
    {
        for (const auto& [grab, registered] : grabs_)
            if (registered == hotkey)
                return true;
        return false;
    }

    std::expected<void, std::string> register_hotkey(const Hotkey& hotkey) override
    {
        if (!xdisplay_)
            return std::unexpected("global shortcuts need an X11 display");
        auto grab = TRY(grab_for(hotkey));
        // Compares grabs, not hotkeys: two codes that lead to the same keycode and modifiers clash
        // here, even if is_registered denies the second.
        if (grabs_.contains(grab))
            return std::unexpected(fmt::format("{} is already registered", to_string(hotkey)));
        gdk_x11_display_error_trap_push(display_);
        for (unsigned lock : lock_variants)
            XGrabKey(xdisplay_, grab.keycode, grab.modifiers | lock, root_, False, GrabModeAsync, GrabModeAsync);
        // XGrabKey does not report a refusal itself; it arrives later as an X error. Waiting for
        // the server here makes that error fall inside the trap.
        XSync(xdisplay_, False);
        if (gdk_x11_display_error_trap_pop(display_) != 0) {
            // Some of the four grabs may have succeeded, so all are undone; ungrabbing one that
            // was not made does no harm.
            ungrab(grab);
            return std::unexpected(fmt::format("{} is already taken by another program", to_string(hotkey)));
        }
        grabs_.emplace(grab, hotkey);
        return {};
    }

    std::expected<void, std::string> unregister_hotkey(const Hotkey& hotkey) override
    {
        for (auto it = grabs_.begin(); it != grabs_.end(); ++it) {
            if (it->second != hotkey)
                continue;
            ungrab(it->first);
            // Left behind, the entry would make the next press of this key under a new
            // registration look like auto-repeat.
            held_.erase(it->first.keycode);
            grabs_.erase(it);
            return {};
        }
        return std::unexpected(fmt::format("{} is not registered", to_string(hotkey)));
    }

private:
    std::expected<Grab, std::string> grab_for(const Hotkey& hotkey) const
    {
        KeySym symbol = x11_keysym(hotkey.code);
        // A code without a keysym and a keysym without a key on this keyboard both end as 0, which
        // is no valid keycode.
        KeyCode keycode = symbol == NoSymbol ? 0 : XKeysymToKeycode(xdisplay_, symbol);
        if (keycode == 0)
            return std::unexpected(fmt::format("{} cannot be typed on this keyboard", to_string(hotkey)));
        return Grab{keycode, x11_modifiers(hotkey.modifiers)};
    }

    void ungrab(const Grab& grab)
    {
        gdk_x11_display_error_trap_push(display_);
        for (unsigned lock : lock_variants)
            XUngrabKey(xdisplay_, grab.keycode, grab.modifiers | lock, root_);
        XSync(xdisplay_, False);
        gdk_x11_display_error_trap_pop_ignored(display_);
    }

    // Consumes the events that belong to hotkeys and passes the others on to GDK. If Ctrl+O is
    // pressed and Ctrl let go first, the release of O carries no Control bit and finds no grab, so
    // held_ supplies the hotkey to report.
    GdkFilterReturn on_event(XEvent& event)
    {
        if (event.type != KeyPress && event.type != KeyRelease)
            return GDK_FILTER_CONTINUE;
        Grab key{static_cast<KeyCode>(event.xkey.keycode), event.xkey.state & relevant_modifiers};
        auto found = grabs_.find(key);
        if (found == grabs_.end()) {
            // The release may come after a modifier was let go: match it by key alone.
            if (event.type == KeyRelease && held_.contains(key.keycode)) {
                Hotkey hotkey = held_[key.keycode];
                // Forgotten before the handler runs, which may itself change the registrations.
                held_.erase(key.keycode);
                if (handler_)
                    handler_(hotkey, PressState::released);
                return GDK_FILTER_REMOVE;
            }
            return GDK_FILTER_CONTINUE;
        }
        Hotkey hotkey = found->second;  // the handler may change the registrations
        if (event.type == KeyPress) {
            if (held_.contains(key.keycode))
                return GDK_FILTER_REMOVE;  // auto-repeat
            held_[key.keycode] = hotkey;
            if (handler_)
                handler_(hotkey, PressState::pressed);
        } else {
            held_.erase(key.keycode);
            if (handler_)
                handler_(hotkey, PressState::released);
        }
        return GDK_FILTER_REMOVE;
    }

    static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer data)
    {
        return static_cast<X11GlobalShortcuts*>(data)->on_event(*static_cast<XEvent*>(native));
    }

    GdkDisplay* display_ = nullptr;
    Display* xdisplay_ = nullptr;
    ::Window root_ = 0;
    // One entry stands for the four grabs made on the server.
    std::map<Grab, Hotkey> grabs_;
    // Hotkeys whose press was seen but not yet their release, by keycode alone, since the
    // modifiers may differ by then.
    std::map<KeyCode, Hotkey> held_;
    ShortcutHandler handler_;
};

}  // namespace

std::unique_ptr<GlobalShortcuts> x11_global_shortcuts() { return std::make_unique<X11GlobalShortcuts>(); }

}  // namespace platform
