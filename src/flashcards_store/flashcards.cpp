#include "flashcards_store/flashcards.hpp"

#include "local_store/meta.hpp"
#include "result/try.hpp"

namespace flashcards_store {

std::expected<void, std::string> run_flashcard_migrations(local_store::UserStore& store)
{
    for (std::string_view marker :
         {"migration.flashcardDecks.v1", "migration.flashcardCards.v1", "migration.flashcardFolders.v1"})
        TRY(local_store::mark_migration_done(store, marker));
    return {};
}

}  // namespace flashcards_store
