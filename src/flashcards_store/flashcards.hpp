#pragma once
// Flashcard decks, their cards and the folders that hold decks: three synced
// collections that differ only in the record and the label of their messages.
// The front end schedules reviews; the store keeps what it is given.
#include "local_store/user_store.hpp"
#include "records/flashcard.hpp"
#include "sync_collection/collection.hpp"
#include "text/fixed_text.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace flashcards_store {

// Writes the three collections' migration markers the first time; they
// migrate no data.
std::expected<void, std::string> run_flashcard_migrations(local_store::UserStore& store);

// What the three collections share. Equal stamps: the merge serves the
// server's copy, the import uploads the local one. A legacy save is dropped
// when the server holds a strictly newer copy; one that cannot reach the
// server stays stored and queued, and the next list sends it, so that a
// review never stays on one device. Records the server no longer lists are
// kept.
template <class R>
struct FlashcardCollection : sync_collection::CheckedCollection<R> {
    using Declared = sync_collection::CheckedCollection<R>;

    // These import markers keep the collection's own spelling:
    // "backend_import.flashcardDecks.workspace.v1".
    static constexpr auto import_marker_text = text::fixed("backend_import.") +
                                               text::fixed<Declared::collection.size()>(Declared::collection) +
                                               text::fixed(".workspace.v1");
    static constexpr std::string_view import_marker = import_marker_text.view();

    static constexpr bool remote_wins_merge_ties = true;
    static constexpr auto prune = sync_collection::PruneRule::never;

    static std::expected<void, std::string> migrate(local_store::UserStore& store)
    {
        return run_flashcard_migrations(store);
    }
};

struct DecksPolicy : FlashcardCollection<records::Deck> {
    static constexpr std::string_view id_label = "deck";
};

struct CardsPolicy : FlashcardCollection<records::Card> {
    static constexpr std::string_view id_label = "card";
};

struct FlashcardFoldersPolicy : FlashcardCollection<records::FlashcardFolder> {
    static constexpr std::string_view id_label = "flashcard folder";
};

}  // namespace flashcards_store
