/*
 * Builds the task overlays' command entries from the shared collection commands, bound to the
 * overlays' policy.
 */
#include "task_overlays_store/commands.hpp"

#include "sync_collection/commands.hpp"
#include "task_overlays_store/overlays.hpp"

namespace task_overlays_store {

std::vector<command::CommandEntry> commands() { return sync_collection::collection_commands<TaskOverlaysPolicy>(); }

}  // namespace task_overlays_store
