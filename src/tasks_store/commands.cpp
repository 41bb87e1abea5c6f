#include "tasks_store/commands.hpp"

#include "sync_collection/commands.hpp"
#include "tasks_store/tasks.hpp"

namespace tasks_store {

std::vector<command::CommandEntry> commands() { return sync_collection::collection_commands<TasksPolicy>(); }

void begin_exchange(const command::AppHandle& app) { sync_collection::begin_exchange<TasksPolicy>(app); }

}  // namespace tasks_store
