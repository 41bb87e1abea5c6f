#pragma once
// The front end's sync v2 switch commands. They only read or write the flags;
// the collection commands act on them the next time they run.
#include "app/command.hpp"
#include "local_store/context.hpp"

#include <optional>
#include <string>
#include <vector>

namespace sync_engine {

// The collection's answer when one is given, else the global flag; never fails.
app::CommandResult sync_v2_enabled(app::State<local_store::StoreContext> store, std::optional<std::string> collection);
app::CommandResult set_sync_v2_enabled(app::State<local_store::StoreContext> store, bool enabled);
app::CommandResult set_sync_v2_collection(app::State<local_store::StoreContext> store, std::string collection,
                                          bool enabled);

std::vector<app::CommandEntry> sync_commands();

}  // namespace sync_engine
