// `flashcard_cards_list` over 20,000 stored cards in 50 decks, offline
// (signed out, legacy mode), beside the store's raw load of the same
// collection in the same run. Each iteration times the load and the command
// back to back, in alternating order, so that a busy machine slows both
// alike; the end prints the median ratio of command to load.
//   bench_flashcards_store           40 pairs
//   bench_flashcards_store --short   5 pairs, to check that it still runs
#include "backend_auth/backend.hpp"
#include "command/command.hpp"
#include "command/managed_state.hpp"
#include "flashcards_store/flashcards.hpp"
#include "local_store/collection_loader.hpp"
#include "local_store/database.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/random.hpp"
#include "local_store/user_store.hpp"
#include "local_store/vault.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "sqlite/transaction.hpp"
#include "sync_collection/commands.hpp"
#include "json/write.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    // One transaction for the whole collection; the per-object writer would
    // open the store 20,000 times.
    void fill()
    {
        auto key = store_->vault_key();
        if (!key)
            std::abort();
        auto& connection = store_->connection();
        auto transaction = sqlite::Transaction::begin(connection);
        if (!transaction)
            std::abort();
        for (int index = 0; index < card_count; ++index) {
            auto card = sample_card(index);
            auto sealed = local_store::encrypt_object_payload(**key, "flashcardCards", card.id, json::write_text(card));
            if (!sealed)
                std::abort();
            local_store::SyncObjectRow row{"flashcardCards",
                                           card.id,
                                           sealed->nonce,
                                           sealed->ciphertext,
                                           std::nullopt,
                                           0,
                                           local_store::new_operation_id(),
                                           card.updatedAt,
                                           false};
            if (!local_store::upsert_sync_object_row(connection, row))
                std::abort();
        }
        if (!transaction->commit())
            std::abort();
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

int pairs = 40;
double median_ratio = 0;

void BM_CardsListOverLoad(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    auto time = [](auto&& work) {
        auto start = Clock::now();
        work();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    auto load = [] {
        auto loaded = fixture().load();
        if (!loaded || loaded->size() != card_count)
            std::abort();
        benchmark::DoNotOptimize(loaded);
    };
    auto command = [] {
        auto reply = fixture().cards_list();
        if (!reply)
            std::abort();
        benchmark::DoNotOptimize(reply);
    };
    {
        // Once, outside the timing: the reply holds every card.
        auto reply = fixture().cards_list();
        json::Value listed = reply ? json::Value(*reply) : json::Value();
        if (!listed.is_array() || listed.size() != card_count)
            state.SkipWithError("flashcard_cards_list does not list every card");
    }
    load();  // the page cache warm
    std::vector<double> ratios;
    double load_total = 0;
    double command_total = 0;
    bool load_first = true;
    for (auto _ : state) {
        double load_ms = 0;
        double command_ms = 0;
        if (load_first) {
            load_ms = time(load);
            command_ms = time(command);
        } else {
            command_ms = time(command);
            load_ms = time(load);
        }
        load_first = !load_first;
        load_total += load_ms;
        command_total += command_ms;
        ratios.push_back(command_ms / load_ms);
    }
    std::ranges::sort(ratios);
    median_ratio = ratios[ratios.size() / 2];
    state.counters["load_ms"] = load_total / static_cast<double>(ratios.size());
    state.counters["command_ms"] = command_total / static_cast<double>(ratios.size());
    state.counters["ratio"] = median_ratio;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    if (auto short_flag = std::ranges::find_if(args, [](char* arg) { return std::strcmp(arg, "--short") == 0; });
        short_flag != args.end()) {
        args.erase(short_flag);
        pairs = 5;
    }
    benchmark::RegisterBenchmark("BM_CardsListOverLoad", BM_CardsListOverLoad)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(pairs);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    std::printf("flashcard_cards_list over 20,000 cards in 50 decks: %.2fx the store's load (median of %d pairs)\n",
                median_ratio, pairs);
    benchmark::Shutdown();
    return 0;
}
