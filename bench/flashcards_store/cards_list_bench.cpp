// `flashcard_cards_list` over 20,000 stored cards in 50 decks, offline
// (signed out, legacy mode), beside the store's raw load of the same
// collection in the same run, timed in pairs (bench::paired_ratio); the end
// prints the median ratio of command to load.
//   bench_flashcards_store           40 pairs
//   bench_flashcards_store --short   5 pairs, to check that it still runs
#include "flashcards_store/flashcards.hpp"
#include "local_store/collection_loader.hpp"
#include "support/offline_install.hpp"
#include "support/paired_ratio.hpp"
#include "support/sample_records.hpp"
#include "sync_collection/commands.hpp"
#include "json/write.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr int card_count = 20'000;
constexpr int deck_count = 50;

records::Card sample_card(int index)
{
    records::Card card;
    card.id = "card-" + std::to_string(index);
    card.deckId = "deck-" + std::to_string(index % deck_count);
    card.front = "la palabra número " + std::to_string(index);
    card.back = "word number " + std::to_string(index);
    card.extra = records::CardExtra{{"ˈpa.la.βɾa"}, {"Una palabra al día."}, std::nullopt, {"vocab"}, {"es", "a1"}};
    card.state = index % 3 == 0 ? "review" : "learning";
    card.dueDate = 1714550400000 + index * 60'000LL;
    card.intervalDays = 3.5;
    card.ease = 2.36;
    card.reps = index % 9;
    card.lastReviewedAt = 1714450400000 + index;
    for (int review = 0; review < index % 6; ++review)
        card.history.push_back({1714000000000 + review * 86'400'000LL, "good", {"learning"}, {4200}, {1.0 + review}});
    card.createdAt = 1714000000000 + index;
    card.updatedAt = 1714550400000 + index * 7;
    return card;
}

class Fixture {
public:
    Fixture() { fill(); }

    auto load() { return local_store::load_collection<flashcards_store::CardsPolicy>(store_, "flashcardCards"); }
    command::CommandReply cards_list()
    {
        static const auto entries = sync_collection::collection_commands<flashcards_store::CardsPolicy>();
        return install_.run(entries, "flashcard_cards_list");
    }

private:
    void fill()
    {
        bench::store_records(store_, "flashcardCards", card_count, [](int index) {
            auto card = sample_card(index);
            return bench::SampleRecord{card.id, json::write_text(card), card.updatedAt};
        });
    }

    bench::OfflineInstall install_{"cards-bench"};
    // Opened once: the load below is the store's alone.
    local_store::UserStore& store_ = install_.store();
};

Fixture& fixture()
{
    static Fixture shared;
    return shared;
}

}  // namespace

int main(int argc, char** argv)
{
    const int pairs = bench::take_short_flag(argc, argv) ? 5 : 40;
    auto load = [] {
        auto loaded = fixture().load();
        if (!loaded || loaded->size() != card_count)
            std::abort();
    };
    auto command = [] {
        if (!fixture().cards_list())
            std::abort();
    };
    {
        // Once, outside the timing: the reply holds every card.
        auto reply = fixture().cards_list();
        json::Value listed = reply ? json::Value(*reply) : json::Value();
        if (!listed.is_array() || listed.size() != card_count) {
            std::fprintf(stderr, "flashcard_cards_list does not list every card\n");
            return 1;
        }
    }
    load();  // the page cache warm
    auto times = bench::paired_ratio(pairs, command, load);
    std::printf("flashcard_cards_list over 20,000 cards in 50 decks: %.2fx the store's load (median of %d pairs; "
                "%.1f ms / %.1f ms)\n",
                times.ratio, pairs, times.measured_ms, times.baseline_ms);
    return 0;
}
