/*
 * Builds the automation commands from the shared collection commands, with AutomationsPolicy
 * supplying the rules for automations.
 */
#include "automations_store/commands.hpp"

#include "automations_store/automations.hpp"
#include "sync_collection/commands.hpp"

namespace automations_store {

std::vector<command::CommandEntry> commands() { return sync_collection::collection_commands<AutomationsPolicy>(); }

}  // namespace automations_store
