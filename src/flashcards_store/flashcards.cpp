#include "flashcards_store/flashcards.hpp"

#include "local_store/meta.hpp"
#include "result/try.hpp"

namespace flashcards_store {

std::expected<void, std::string> run_flashcard_migrations(local_store::UserStore& store)
{
    for (std::string_view marker :
         {"migration.flashcardDecks.v1", "migration.flashcardCards.v1", "migration.flashcardFolders.v1"}) {
        if (!TRY(local_store::has_sync_meta_key(store, marker)))
            TRY(local_store::set_sync_meta_flag(store, marker));
    }
    return {};
}

}  // namespace flashcards_store
