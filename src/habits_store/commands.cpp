#include "habits_store/commands.hpp"

#include "habits_store/habits.hpp"
#include "sync_collection/commands.hpp"

namespace habits_store {

std::vector<command::CommandEntry> commands() { return sync_collection::collection_commands<HabitsPolicy>(); }

}  // namespace habits_store
