/*
 * Joins the shared collection commands with the first-screen ones in a single list, and starts the
 * tasks' exchange through the same policy the commands use.
 */
#include "tasks_store/commands.hpp"

#include "sync_collection/commands.hpp"
#include "tasks_store/first_screen.hpp"
#include "tasks_store/tasks.hpp"

namespace tasks_store {

std::vector<command::CommandEntry> commands()
{
    auto entries = sync_collection::collection_commands<TasksPolicy>();
    for (auto& entry : first_screen_commands())
        entries.push_back(std::move(entry));
    return entries;
}

void begin_exchange(const command::AppHandle& app) { sync_collection::begin_exchange<TasksPolicy>(app); }

}  // namespace tasks_store
