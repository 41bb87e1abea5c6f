/*
 * Builds the conversations' command table by handing ConversationsPolicy to the generic commands
 * of synced collections.
 */
#include "conversations_store/commands.hpp"

#include "conversations_store/conversations.hpp"
#include "sync_collection/commands.hpp"

namespace conversations_store {

std::vector<command::CommandEntry> commands() { return sync_collection::collection_commands<ConversationsPolicy>(); }

}  // namespace conversations_store
