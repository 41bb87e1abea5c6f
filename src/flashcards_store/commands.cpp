#include "flashcards_store/commands.hpp"

#include "flashcards_store/flashcards.hpp"
#include "sync_collection/commands.hpp"

namespace flashcards_store {

std::vector<command::CommandEntry> commands()
{
    return sync_collection::collection_commands<DecksPolicy, CardsPolicy, FlashcardFoldersPolicy>();
}

}  // namespace flashcards_store
