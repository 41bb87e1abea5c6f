#pragma once
// The assistant's saved chats: the synced collection `conversations`, and the
// conversations file of earlier versions, copied into the store once.
//
// Of two copies of one conversation the newer is the one with the later
// `updatedAt`, or, with equal stamps, the one with more messages; that rule
// settles the legacy merge, the save's checks and the one-time import.
#include "records/conversation.hpp"
#include "sync_collection/collection.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace conversations_store {

inline constexpr std::string_view legacy_file_name = "conversations.json";
inline constexpr std::string_view migration_marker = "migration.conversations_json.v1";

// Copies the conversations of the old file into the store, once. A file that
// cannot be read as conversations costs one warning line and is left as it
// is; the commands go on without it.
std::expected<void, std::string> migrate_conversations_json(local_store::UserStore& store);

// The newer copy's title and flags with the messages of both, by id, in
// conversation order; stamped past both when it differs from each. With `base`,
// the copy both last agreed on, a message of the base that either side no
// longer holds was removed there (a stopped turn, a regenerated reply) and
// stays out.
records::Conversation merge_conversations(records::Conversation local, const records::Conversation& other,
                                          const records::Conversation* base = nullptr);

struct ConversationsPolicy : sync_collection::CheckedCollection<records::Conversation, 2> {
    static constexpr auto tie = backend_workspace::TieRule::messages_break_tie;
    static constexpr bool merges_by_newer = true;
    static constexpr bool drops_saves_older_than_stored = true;
    static constexpr auto prune = sync_collection::PruneRule::never;

    static std::size_t message_count(const records::Conversation& conversation) { return conversation.messages.size(); }
    static bool newer(const records::Conversation& a, const records::Conversation& b)
    {
        if (a.updatedAt != b.updatedAt)
            return a.updatedAt > b.updatedAt;
        return a.messages.size() > b.messages.size();
    }
    static std::expected<void, std::string> migrate(local_store::UserStore& store)
    {
        return migrate_conversations_json(store);
    }
    // Messages added to one conversation on two devices are all kept.
    static constexpr bool merges_concurrent_edits = true;
    static records::Conversation merge_concurrent(records::Conversation local, const records::Conversation& other)
    {
        return merge_conversations(std::move(local), other);
    }
    static records::Conversation merge_concurrent_from(records::Conversation local, const records::Conversation& other,
                                                       const records::Conversation& base)
    {
        return merge_conversations(std::move(local), other, &base);
    }
};

}  // namespace conversations_store
