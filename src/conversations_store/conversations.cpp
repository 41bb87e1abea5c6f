#include "conversations_store/conversations.hpp"

#include "local_store/legacy_file_import.hpp"
#include "local_store/object_writer.hpp"
#include "result/try.hpp"

namespace conversations_store {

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
