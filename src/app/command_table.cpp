// The one list of command sources: each module's `commands()` (see
// command/command.hpp for the shape), one line each.
#include "app/command_table.hpp"

#include <initializer_list>

#include "agent_files/commands.hpp"
#include "agent_terminal/commands.hpp"
#include "ai_calls/commands.hpp"
#include "ai_chat/commands.hpp"
#include "attachments/commands.hpp"
#include "automation_runs_store/runs.hpp"
#include "automation_trigger/commands.hpp"
#include "automations_store/commands.hpp"
#include "backend_auth/commands.hpp"
#include "categories_store/commands.hpp"
#include "changelog/commands.hpp"
#include "checkins/commands.hpp"
#include "companies/commands.hpp"
#include "conversations_store/commands.hpp"
#include "dictation/commands.hpp"
#include "finance_store/commands.hpp"
#include "flashcards_store/commands.hpp"
#include "focus_activity/commands.hpp"
#include "focus_commands/commands.hpp"
#include "folders_store/commands.hpp"
#include "granted_folders/commands.hpp"
#include "habits_store/commands.hpp"
#include "integrations/commands.hpp"
#include "mcp_server/commands.hpp"
#include "note_collab/commands.hpp"
#include "note_files/commands.hpp"
#include "notes_store/commands.hpp"
#include "notification_window/commands.hpp"
#include "notifications_store/commands.hpp"
#include "quick_window/commands.hpp"
#include "save_file/commands.hpp"
#include "sharing/commands.hpp"
#include "shell_manifests/commands.hpp"
#include "shell_plugins/commands.hpp"
#include "shell_plugins/permission_table.hpp"
#include "shell_windows/commands.hpp"
#include "sync_engine/commands.hpp"
#include "task_overlays_store/commands.hpp"
#include "tasks_store/commands.hpp"
#include "terminal/commands.hpp"
#include "voice/commands.hpp"
#include "zones_store/commands.hpp"

namespace app {
namespace {

using command::CommandEntry;

// Joins the lists in the order given. An empty list adds nothing, and two entries with the same
// name would both be kept, so unique names are up to the modules.
std::vector<CommandEntry> concatenate(std::initializer_list<std::vector<CommandEntry>> lists)
{
    std::vector<CommandEntry> all;
    // The elements of an initializer_list are const, so the entries are copied and cannot be moved
    // out. The lists themselves live until the end of the full expression that calls
    // `concatenate`, which covers this loop.
    for (const auto& list : lists)
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

}  // namespace

// Each call asks the modules again and returns a new vector that the caller owns. Calls inside a
// braced list are evaluated from left to right, so the order of the lines is both the order in
// which the modules are asked and the order of their entries. A new module needs its include above
// and its line here; without the line it still compiles, but its commands are not in the table.
std::vector<CommandEntry> application_commands()
{
    // One module a line.
    // clang-format off
    return concatenate({
        shell_windows::commands(),
        backend_auth::commands(),
        tasks_store::commands(),
        task_overlays_store::commands(),
        categories_store::commands(),
        zones_store::commands(),
        habits_store::commands(),
        finance_store::commands(),
        notes_store::commands(),
        note_files::commands(),
        folders_store::commands(),
        flashcards_store::commands(),
        notifications_store::commands(),
        automations_store::commands(),
        automation_runs_store::commands(),
        sync_engine::commands(),
        note_collab::commands(),
        quick_window::commands(),
        notification_window::commands(),
        save_file::commands(),
        changelog::commands(),
        ai_chat::commands(),
        ai_calls::commands(),
        conversations_store::commands(),
        terminal::commands(),
        granted_folders::commands(),
        shell_manifests::commands(),
        agent_terminal::commands(),
        voice::commands(),
        dictation::commands(),
        agent_files::commands(),
        companies::commands(),
        checkins::commands(),
        integrations::commands(),
        sharing::commands(),
        attachments::commands(),
        automation_trigger::commands(),
        focus_commands::commands(),
        focus_activity::commands(),
        mcp_server::commands(),
    });
    // clang-format on
}

// The shell's own "plugin:" commands, each allowed only in the windows that the
// permission table names.
std::vector<CommandEntry> shell_service_commands()
{
    // The guard wraps the joined list, so a module added inside the braces has its entries guarded
    // along with the others, whereas a list appended to the result afterwards would go round the
    // permission table. `shell_windows` and `shell_plugins` each give their service commands
    // through a function apart from `commands()`, which keeps them out of the application's list.
    return shell_plugins::guarded(concatenate({
        shell_windows::shell_service_commands(),
        shell_plugins::shell_service_commands(),
    }));
}

}  // namespace app
