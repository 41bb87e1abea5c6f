/*
 * Opens a separate X connection and grabs Control+Alt+D on it, so that another client asking for
 * the same keys is refused.
 */
#include "other_client.hpp"

#include <X11/Xlib.h>
#include <X11/keysym.h>

OtherXClient::OtherXClient(const std::string& display)
    : display_(XOpenDisplay(display.c_str()))
{
}
OtherXClient::~OtherXClient()
{
    if (display_)
        XCloseDisplay(static_cast<Display*>(display_));
}
bool OtherXClient::connected() const { return display_ != nullptr; }
void OtherXClient::grab_control_alt_d()
{
    auto* display = static_cast<Display*>(display_);
    KeyCode d = XKeysymToKeycode(display, XK_d);
    XGrabKey(display, d, ControlMask | Mod1Mask, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
    // Waits until the server has handled the grab, which could otherwise still sit in Xlib's
    // buffer.
    XSync(display, False);
}
