#include "tasks_store/commands.hpp"

#include "sync_collection/commands.hpp"
#include "tasks_store/tasks.hpp"

namespace tasks_store {

std::vector<command::CommandEntry> commands() { return sync_collection::collection_commands<TasksPolicy>(); }

}  // namespace tasks_store
