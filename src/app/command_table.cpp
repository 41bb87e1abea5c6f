// The one list of command sources: each module's `commands()` and each synced
// collection's `collection_commands<Policy>()` (see command/command.hpp for the
// shape), one line each.
#include "app/command_table.hpp"

#include <initializer_list>

#include "ai_calls/commands.hpp"
#include "ai_chat/commands.hpp"
#include "automation_runs_store/runs.hpp"
#include "automations_store/automations.hpp"
#include "backend_auth/commands.hpp"
#include "categories_store/categories.hpp"
#include "changelog/commands.hpp"
#include "conversations_store/conversations.hpp"
#include "finance_store/commands.hpp"
#include "flashcards_store/flashcards.hpp"
#include "folders_store/folders.hpp"
#include "habits_store/habits.hpp"
#include "note_collab/commands.hpp"
#include "note_files/commands.hpp"
#include "notes_store/commands.hpp"
#include "notes_store/note_folders.hpp"
#include "notification_window/commands.hpp"
#include "notifications_store/notifications.hpp"
#include "quick_window/commands.hpp"
#include "save_file/commands.hpp"
#include "shell_plugins/commands.hpp"
#include "shell_plugins/permission_table.hpp"
#include "shell_windows/commands.hpp"
#include "sync_collection/commands.hpp"
#include "sync_engine/commands.hpp"
#include "task_overlays_store/overlays.hpp"
#include "tasks_store/tasks.hpp"
#include "zones_store/zones.hpp"

namespace app {
namespace {

using command::CommandEntry;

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
        shell_windows::commands(),
        backend_auth::commands(),
        sync_collection::collection_commands<tasks_store::TasksPolicy>(),
        sync_collection::collection_commands<task_overlays_store::TaskOverlaysPolicy>(),
        sync_collection::collection_commands<categories_store::CategoriesPolicy>(),
        sync_collection::collection_commands<zones_store::ZonesPolicy>(),
        sync_collection::collection_commands<habits_store::HabitsPolicy>(),
        finance_store::commands(),
        notes_store::commands(),
        sync_collection::collection_commands<notes_store::NoteFoldersPolicy>(),
        note_files::commands(),
        sync_collection::collection_commands<folders_store::FoldersPolicy>(),
        sync_collection::collection_commands<folders_store::FolderItemsPolicy>(),
        sync_collection::collection_commands<folders_store::FolderLinksPolicy>(),
        sync_collection::collection_commands<folders_store::FolderDatesPolicy>(),
        sync_collection::collection_commands<folders_store::FolderExpensesPolicy>(),
        sync_collection::collection_commands<flashcards_store::DecksPolicy>(),
        sync_collection::collection_commands<flashcards_store::CardsPolicy>(),
        sync_collection::collection_commands<flashcards_store::FlashcardFoldersPolicy>(),
        sync_collection::collection_commands<notifications_store::NotificationsPolicy>(),
        sync_collection::collection_commands<automations_store::AutomationsPolicy>(),
        automation_runs_store::commands(),
        sync_engine::commands(),
        note_collab::commands(),
        quick_window::commands(),
        notification_window::commands(),
        save_file::commands(),
        changelog::commands(),
        ai_chat::commands(),
        ai_calls::commands(),
        sync_collection::collection_commands<conversations_store::ConversationsPolicy>(),
    });
}

// The shell's own "plugin:" commands, each allowed only in the windows that the
// permission table names.
std::vector<CommandEntry> shell_service_commands()
{
    return shell_plugins::guarded(concatenate({
        shell_windows::shell_service_commands(),
        shell_plugins::shell_service_commands(),
    }));
}

}  // namespace app
