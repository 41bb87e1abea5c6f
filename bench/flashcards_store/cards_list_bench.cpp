// `flashcard_cards_list` over 20,000 stored cards in 50 decks, offline
// (signed out, legacy mode), beside the store's raw load of the same
// collection in the same run, timed in pairs (bench::paired_ratio); the end
// prints the median ratio of command to load.
//   bench_flashcards_store           40 pairs
//   bench_flashcards_store --short   5 pairs, to check that it still runs
#include "backend_auth/backend.hpp"
#include "command/command.hpp"
#include "command/managed_state.hpp"
#include "flashcards_store/flashcards.hpp"
#include "local_store/collection_loader.hpp"
#include "local_store/user_store.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "support/paired_ratio.hpp"
#include "support/sample_records.hpp"
#include "sync_collection/commands.hpp"
#include "json/write.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    Fixture()
    {
        char pattern[] = "/tmp/zintra-cards-bench-XXXXXX";
        folder_ = mkdtemp(pattern);
        auto credentials = std::make_shared<platform::credentials::MemoryCredentialStore>();
        context_ = std::make_shared<local_store::StoreContext>(folder_, credentials);
        backend_ = std::make_shared<backend_auth::Backend>(credentials);
        auto opened = local_store::UserStore::open(*context_);
        if (!opened)
            std::abort();
        store_.emplace(std::move(*opened));
        state_.manage(context_);
        state_.manage(backend_);
        app_.state = &state_;
        fill();
    }
    ~Fixture() { std::filesystem::remove_all(folder_); }

    auto load() { return local_store::load_collection<flashcards_store::CardsPolicy>(*store_, "flashcardCards"); }
    command::CommandReply cards_list()
    {
        static const auto entries = sync_collection::collection_commands<flashcards_store::CardsPolicy>();
        return entries[0].run(command::CallContext{"flashcard_cards_list", args_, "main", app_});
    }

private:
    void fill()
    {
        bench::store_records(*store_, "flashcardCards", card_count, [](int index) {
            auto card = sample_card(index);
            return bench::SampleRecord{card.id, json::write_text(card), card.updatedAt};
        });
    }

    std::filesystem::path folder_;
    std::shared_ptr<local_store::StoreContext> context_;
    std::optional<local_store::UserStore> store_;
    std::shared_ptr<backend_auth::Backend> backend_;
    command::ManagedState state_;
    command::AppHandle app_;
    json::Value args_ = json::Value::object();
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
