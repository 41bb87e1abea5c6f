#pragma once
// The front end's sync v2 switch commands. They only read or write the flags;
// the collection commands act on them the next time they run.
#include "command/command.hpp"
#include "local_store/context.hpp"

#include <optional>
#include <string>
#include <vector>

namespace sync_engine {

// The collection's answer when one is given, else the global flag; never fails.
command::CommandResult sync_v2_enabled(command::State<local_store::StoreContext> store,
                                       std::optional<std::string> collection);
command::CommandResult set_sync_v2_enabled(command::State<local_store::StoreContext> store, bool enabled);
command::CommandResult set_sync_v2_collection(command::State<local_store::StoreContext> store, std::string collection,
                                              bool enabled);

std::vector<command::CommandEntry> commands();

}  // namespace sync_engine
