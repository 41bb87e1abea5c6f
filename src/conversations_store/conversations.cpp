/*
 * Merges two copies of a conversation and imports the old conversations file. A merge starts from
 * the newer copy, adds the other's messages, then drops those that removed_since finds gone from
 * either side. The import writes each conversation through put_object under the same policy that
 * tells the merge which copy is newer.
 */
#include "conversations_store/conversations.hpp"

#include "local_store/legacy_file_import.hpp"
#include "local_store/object_writer.hpp"
#include "records/list_ops.hpp"
#include "result/try.hpp"

#include <algorithm>
#include <unordered_set>

namespace conversations_store {

namespace {

bool holds_message(const records::Conversation& conversation, const std::string& id)
{
    return std::ranges::any_of(conversation.messages, [&](const auto& message) { return message.id == id; });
}

// The base's messages that one side no longer holds.
std::unordered_set<std::string> removed_since(const records::Conversation& base, const records::Conversation& local,
                                              const records::Conversation& other)
{
    std::unordered_set<std::string> removed;
    // Only ids of the base can land here, so a message added on one side since then is not
    // mistaken for a removed one.
    for (const auto& message : base.messages)
        if (!holds_message(local, message.id) || !holds_message(other, message.id))
            removed.insert(message.id);
    return removed;
}

}  // namespace

records::Conversation merge_conversations(records::Conversation local, const records::Conversation& other,
                                          const records::Conversation* base)
{
    const bool other_newer = ConversationsPolicy::newer(other, local);
    // A copy, not a move: local is still needed whole for the union, the removals and the
    // comparison below.
    records::Conversation merged = other_newer ? other : local;
    merged.messages =
        records::union_in_order(std::move(merged.messages), other_newer ? local.messages : other.messages);
    if (base) {
        // With base [a, b], local [a] and other [a, b, c], removed is {b} and the messages become
        // [a, c]; without the base, b would come back.
        const auto removed = removed_since(*base, local, other);
        std::erase_if(merged.messages, [&](const auto& message) { return removed.contains(message.id); });
    }
    // A result equal to one side keeps that side's stamp, so merging identical copies does not
    // count as a new edit.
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
