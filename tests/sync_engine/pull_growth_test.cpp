// A pulled page costs what the page holds, whatever the collection holds: a
// page judged against every stored row would make the first pull of n objects
// cost n² over the page size (minutes for a hundred thousand tasks).
#include "devices/temporary_home.hpp"
#include "local_store/guarded_write.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/write_transaction.hpp"
#include "sync_engine/pull.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fmt/format.h>
#include <string>
#include <vector>

namespace {

using sync_engine::PulledChangeAction;

std::string id_of(int index) { return fmt::format("t{}", index); }

json::Value task(int index) { return {{"id", id_of(index)}, {"title", "a task"}, {"updatedAt", index}}; }

// `count` objects stored clean, as a pull leaves them, at sequence numbers 1 to count.
void store_pulled(local_store::UserStore& store, int count)
{
    auto transaction = local_store::WriteTransaction::begin(store);
    ASSERT_TRUE(transaction) << transaction.error();
    for (int index = 0; index < count; ++index) {
        auto stored = local_store::store_pulled_object(store, "tasks", id_of(index), task(index), index + 1,
                                                       local_store::ExpectedRow{});
        ASSERT_TRUE(stored && stored->written) << (stored ? "not written" : stored.error());
    }
    ASSERT_TRUE(transaction->commit());
}

// A page of 200 changes: newer copies of the first hundred objects stored and
// a hundred objects the store lacks.
std::vector<sync_engine::ChangeEntry> page_over(int stored)
{
    std::vector<sync_engine::ChangeEntry> page;
    for (int index = 0; index < 100; ++index)
        page.push_back({id_of(index), stored + 1 + index, false, task(index)});
    for (int index = stored; index < stored + 100; ++index)
        page.push_back({id_of(index), stored + 101 + index, false, task(index)});
    return page;
}

// The fastest of a few plans of the page, in milliseconds.
double plan_ms(local_store::UserStore& store, const std::vector<sync_engine::ChangeEntry>& page)
{
    double fastest = 1e9;
    for (int run = 0; run < 5; ++run) {
        auto start = std::chrono::steady_clock::now();
        auto plan = sync_engine::plan_pulled_changes(store, "tasks", page);
        fastest = std::min(fastest,
                           std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        EXPECT_TRUE(plan) << plan.error();
        if (!plan)
            continue;
        EXPECT_TRUE(std::ranges::all_of(
            *plan, [](const auto& planned) { return planned.action == PulledChangeAction::ApplyWrite; }));
        EXPECT_TRUE((*plan)[0].seen && !(*plan)[0].seen->dirty) << "a stored object is judged by its row";
        EXPECT_FALSE((*plan)[199].seen) << "an object the store lacks has no row";
    }
    return fastest;
}

TEST(PullGrowth, APageIsPlannedInTheSameTimeWhateverTheCollectionHolds)
{
    constexpr int small = 500;
    constexpr int large = 16 * small;
    devices::TemporaryHome few;
    devices::TemporaryHome many;
    store_pulled(few.store(), small);
    store_pulled(many.store(), large);
    const double few_ms = plan_ms(few.store(), page_over(small));
    const double many_ms = plan_ms(many.store(), page_over(large));
    // Judged against every stored row, the large store's page takes about 16 times as long.
    EXPECT_LT(many_ms, 4 * few_ms) << fmt::format("{} rows: {:.2f} ms, {} rows: {:.2f} ms", small, few_ms, large,
                                                  many_ms);
}

}  // namespace
