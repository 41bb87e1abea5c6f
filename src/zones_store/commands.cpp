/*
 * Builds the zones' command entries by instantiating the shared collection template with
 * ZonesPolicy.
 */
#include "zones_store/commands.hpp"

#include "sync_collection/commands.hpp"
#include "zones_store/zones.hpp"

namespace zones_store {

std::vector<command::CommandEntry> commands() { return sync_collection::collection_commands<ZonesPolicy>(); }

}  // namespace zones_store
