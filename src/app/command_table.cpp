// The one list of command sources. A module adds its commands by exposing a function
// that returns its entries and listing that function here.
#include "app/command_table.hpp"

#include <initializer_list>

#include "app/shell_services.hpp"
#include "app/window_commands.hpp"
#include "backend_auth/commands.hpp"
#include "categories_store/commands.hpp"
#include "note_collab/commands.hpp"
#include "shell_plugins/permission_table.hpp"
#include "shell_setup/desktop_citizen.hpp"
#include "sync_engine/commands.hpp"
#include "task_overlays_store/commands.hpp"
#include "tasks_store/commands.hpp"
#include "zones_store/commands.hpp"

namespace app {
namespace {

std::vector<CommandEntry> concatenate(std::initializer_list<std::vector<CommandEntry>> lists)
{
    std::vector<CommandEntry> all;
    for (const auto& list : lists)
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

}  // namespace

std::vector<CommandEntry> application_commands()
{
    return concatenate({
        window_commands(),
        backend_auth::account_commands(),
        tasks_store::task_commands(),
        task_overlays_store::task_overlay_commands(),
        categories_store::category_commands(),
        zones_store::zone_commands(),
        sync_engine::sync_commands(),
        note_collab::note_collab_commands(),
        shell_setup::DesktopCitizen::application_commands(),
    });
}

// The shell's own "plugin:" commands, each allowed only in the windows that the
// permission table names.
std::vector<CommandEntry> shell_service_commands()
{
    return shell_plugins::guarded(concatenate({
        window_service_commands(),
        shell_setup::DesktopCitizen::shell_service_commands(),
    }));
}

}  // namespace app
