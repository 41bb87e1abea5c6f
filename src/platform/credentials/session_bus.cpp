#include "platform/credentials/session_bus.hpp"

#include <glib.h>

#include <cstdlib>
#include <filesystem>

namespace platform::credentials {

bool session_bus_is_running()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    // The same folder GLib looks in before it falls back to starting a bus.
    std::error_code ignored;
    return std::filesystem::is_socket(std::filesystem::path(g_get_user_runtime_dir()) / "bus", ignored);
}

}  // namespace platform::credentials
