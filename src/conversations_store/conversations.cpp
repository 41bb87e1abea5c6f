#include "conversations_store/conversations.hpp"

#include "local_store/legacy_file_import.hpp"
#include "local_store/object_writer.hpp"
#include "records/list_ops.hpp"
#include "result/try.hpp"

#include <algorithm>

namespace conversations_store {

records::Conversation merge_conversations(records::Conversation local, const records::Conversation& other)
{
    const bool other_newer = ConversationsPolicy::newer(other, local);
    records::Conversation merged = other_newer ? other : local;
    merged.messages =
        records::union_in_order(std::move(merged.messages), other_newer ? local.messages : other.messages);
    if (merged == other || merged == local)
        return merged;
    merged.updatedAt = sync_collection::one_past(std::max(local.updatedAt, other.updatedAt));
    return merged;
}

std::expected<void, std::string> migrate_conversations_json(local_store::UserStore& store)
{
    static constexpr local_store::LegacyFile file{legacy_file_name, migration_marker,
                                                  "migration.conversations_json.damaged", "parse store"};
    return local_store::import_legacy_file_once<records::LegacyConversationsFile>(
        store, file, [&](const records::LegacyConversationsFile& contents) -> std::expected<void, std::string> {
            for (const auto& conversation : contents.conversations)
                TRY(local_store::put_object<ConversationsPolicy>(store, ConversationsPolicy::collection,
                                                                 conversation.id, conversation));
            return {};
        });
}

}  // namespace conversations_store
