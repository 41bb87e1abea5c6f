#pragma once

namespace platform::credentials {

// Whether a session bus is already running for this user: the address in
// DBUS_SESSION_BUS_ADDRESS, or the per-user socket $XDG_RUNTIME_DIR/bus.
// Without one, asking GLib for the session bus would start a bus on demand
// (and with it whatever keyring the bus activates), so callers must not ask.
bool session_bus_is_running();

}  // namespace platform::credentials
