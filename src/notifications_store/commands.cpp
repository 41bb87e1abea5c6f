/*
 * Builds the notifications' command list from the generic collection commands, with
 * NotificationsPolicy supplying the collection's rules.
 */
#include "notifications_store/commands.hpp"

#include "notifications_store/notifications.hpp"
#include "sync_collection/commands.hpp"

namespace notifications_store {

std::vector<command::CommandEntry> commands() { return sync_collection::collection_commands<NotificationsPolicy>(); }

}  // namespace notifications_store
