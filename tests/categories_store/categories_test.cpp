// Categories through the command table: seeded defaults, the legacy list that
// lets the server decide which categories exist, and a write the server never
// took that must survive that decision.
#include "categories_store/categories.hpp"
#include "devices/collection_device.hpp"
#include "fake_sockets/sync_v2_acks.hpp"
#include "local_store/guarded_write.hpp"
#include "local_store/meta.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_writer.hpp"
#include "tasks_store/tasks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using Device = devices::Device<categories_store::CategoriesPolicy, tasks_store::TasksPolicy>;

// The two stamps drive these tests: created_at decides the place in a list, updated_at decides
// which of two copies wins.
json::Value category(const std::string& id, std::int64_t created_at, std::int64_t updated_at)
{
    return {{"id", id},      {"name", "Name " + id},    {"color", "sky"},
            {"icon", "tag"}, {"createdAt", created_at}, {"updatedAt", updated_at}};
}

TEST(CategoryRecords, MergeKeepsLocalOnEqualStampsAndSortsByCreation)
{
    // Dereferences the parse result unchecked, so it is only for values known to be complete
    // categories.
    auto read = [](const json::Value& value) { return *json::read_value<records::Category>(value); };
    // Both copies of "a" carry updatedAt 5 and differ only in name, so the name shows which one
    // was kept. The creation stamps 20, 30 and 10 then put "b" first, "a" second and "c" last.
    auto local = read(category("a", 20, 5));
    local.name = "local";
    auto remote = read(category("a", 20, 5));
    auto merged = categories_store::merge_and_sort_categories({local, read(category("c", 30, 1))},
                                                              {remote, read(category("b", 10, 1))});
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[0].id, "b");
    EXPECT_EQ(merged[1].name, "local");
    EXPECT_EQ(merged[2].id, "c");

    // Keys that are missing take their defaults. An explicit null is not a missing key, so the
    // record with a null style below is refused.
    auto defaulted = json::read_value<records::Category>(
        json::Value::parse(R"({"id":"x","name":"n","color":"c","icon":"i","createdAt":1,"updatedAt":2,"priority":1})"));
    ASSERT_TRUE(defaulted) << defaulted.error();
    EXPECT_EQ(defaulted->escalateEveryMinutes, 30);
    EXPECT_EQ(defaulted->style, "nudge");
    EXPECT_FALSE(json::read_value<records::Category>(json::Value::parse(
        R"({"id":"x","name":"n","color":"c","icon":"i","createdAt":1,"updatedAt":2,"style":null})")));
}

TEST(CategoriesOffline, SavesAreKeptAndListedByCreation)
{
    Device device;
    EXPECT_EQ(device.ok("categories_list"), json::Value::array()) << "the category commands seed nothing";
    // Signed out, a save returns an error and still keeps its row, so the error does not mean that
    // nothing was stored. The ids are saved out of creation order to show that the list sorts
    // them.
    for (auto [id, created] : {std::pair{"late", 300}, {"early", 100}, {"middle", 200}})
        EXPECT_EQ(device.invoke("category_save", {{"category", category(id, created, 1)}}).error(),
                  "Sign in to cloud sync first");
    EXPECT_EQ(device.ids("categories_list"), (std::vector<std::string>{"early", "middle", "late"}));
    // The delete also reports failure, yet the row leaves the list and a pending delete is stored
    // in its place.
    EXPECT_FALSE(device.invoke("category_delete", {{"id", "middle"}}));
    EXPECT_EQ(device.ids("categories_list"), (std::vector<std::string>{"early", "late"}));
    EXPECT_EQ(device.objects("categories_pending_delete"), 1);
}

TEST(CategorySeeds, ACopyStoredWhileSeedingIsNeverReplacedByTheSeed)
{
    // Another run pulls the user's renamed "Low" while this one seeds: the
    // seed goes in only where no row exists when it writes.
    constexpr int rounds = 80;
    const auto mine = json::Value::parse(
        R"({"id":"cat-seed-low","name":"Mine","color":"sky","icon":"tag","createdAt":1,"updatedAt":9})");
    // The outcome depends on how the two threads interleave, so the race is run many times, each
    // on a fresh device with no rows left from the round before.
    for (int round = 0; round < rounds; ++round) {
        Device device;
        // Each thread gets its own store handle, and both are opened on the same device context so
        // that they compete for the same rows.
        auto seeding = local_store::UserStore::open(device.context());
        auto pulling = local_store::UserStore::open(device.context());
        ASSERT_TRUE(seeding && pulling);
        // Written by the puller thread and read here only after join(), which is what makes the
        // unlocked access valid.
        std::expected<local_store::Applied, std::string> pulled;
        std::thread puller([&] {
            pulled = local_store::store_pulled_object(*pulling, "categories", "cat-seed-low", mine, 3, std::nullopt);
        });
        auto seeded = categories_store::seed_default_categories(*seeding);
        puller.join();
        ASSERT_TRUE(seeded) << seeded.error();
        ASSERT_TRUE(pulled) << pulled.error();
        // When the pulled copy was not written, there is no user copy that the seed could have
        // replaced, so the round has nothing to check.
        if (!pulled->written)
            continue;
        auto stored = local_store::get_object_text(device.store(), "categories", "cat-seed-low");
        ASSERT_TRUE(stored && *stored);
        auto category = json::read_value<records::Category>(json::Value::parse(**stored));
        ASSERT_TRUE(category) << category.error();
        EXPECT_EQ(category->name, "Mine") << "round " << round;
    }
}

// The laptop and the desktop belong to one user on one fake server, so a change made on one can
// reach the other only through that server.
class CategoriesSynced : public ::testing::Test,
                         protected devices::TwoDevices<categories_store::CategoriesPolicy, tasks_store::TasksPolicy> {
};

TEST_F(CategoriesSynced, LegacyListFollowsTheServerButKeepsWritesItNeverTook)
{
    EXPECT_EQ(laptop.ok("category_save", {{"category", category("work", 1, 10)}})["status"], "synced");
    EXPECT_EQ(laptop.ok("category_save", {{"category", category("home", 2, 10)}})["status"], "synced");
    // The desktop saved nothing itself; listing is what brings in the laptop's two categories.
    EXPECT_EQ(desktop.ids("categories_list"), (std::vector<std::string>{"work", "home"}));

    // Deleted elsewhere: gone here too, from the list and from the store.
    EXPECT_EQ(desktop.ok("category_delete", {{"id", "home"}}), nullptr);
    EXPECT_EQ(laptop.ids("categories_list"), std::vector<std::string>{"work"});
    EXPECT_EQ(laptop.objects("categories"), 1);

    // A save the server refused stays, and goes out with the next list.
    server.fail_next("/v1/workspace/categories/garden", 500, 1, "boom");
    // The failure is used up by this one request. The list that follows sends the kept row again,
    // so the server and desktop checks must come after it, and the pending push is gone at the
    // end.
    EXPECT_EQ(laptop.invoke("category_save", {{"category", category("garden", 3, 10)}}).error(),
              "Backend request failed with status 500 Internal Server Error: boom");
    EXPECT_EQ(laptop.ids("categories_list"), (std::vector<std::string>{"work", "garden"}));
    EXPECT_TRUE(server.object(user, "categories", "garden"));
    EXPECT_EQ(desktop.ids("categories_list"), (std::vector<std::string>{"work", "garden"}));
    EXPECT_EQ(laptop.objects("categories_pending_push"), 0);
}

TEST_F(CategoriesSynced, SeedsWrittenAfterTheFirstListAreSentNotPruned)
{
    // This list must run before the seeding: the one-time upload is then already spent, and the
    // seeds can reach the server only as pending pushes. A list that took the server's empty
    // answer as final would delete them instead.
    EXPECT_EQ(laptop.ok("categories_list"), json::Value::array());  // the one-time upload finds nothing
    laptop.ok("tasks_list");  // seeds the defaults
    const std::vector<std::string> seeds{"cat-seed-critical", "cat-seed-high", "cat-seed-low", "cat-seed-medium"};
    EXPECT_EQ(laptop.ids("categories_list"), seeds);
    for (const auto& id : seeds)
        EXPECT_TRUE(server.object(user, "categories", id)) << id;
    EXPECT_EQ(laptop.objects("categories_pending_push"), 0);
}

TEST_F(CategoriesSynced, SecondDeviceSeedsNeverReplaceACategoryRenamedElsewhere)
{
    // Gives a null value when the seed is not in the list, so the end iterator is never
    // dereferenced.
    auto low_of = [](const json::Value& listed) {
        auto found = std::ranges::find_if(listed, [](const auto& entry) { return entry["id"] == "cat-seed-low"; });
        return found == listed.end() ? json::Value() : *found;
    };
    laptop.ok("tasks_list");
    auto low = low_of(laptop.ok("categories_list"));
    // Renamed before the second device is set up, and so stamped earlier than its seeds.
    low["name"] = "Someday";
    // If the newer stamp decided, the desktop's later seed would win over this rename. The test
    // therefore fails if seeds are compared by stamp with what the server holds.
    low["updatedAt"] = low["createdAt"].get<std::int64_t>() + 1;
    EXPECT_EQ(laptop.ok("category_save", {{"category", low}})["status"], "synced");
    // Forgets the laptop's own PUTs, so the count of 0 below speaks only for what happens from the
    // desktop's seeding on.
    server.clear_requests();

    desktop.ok("tasks_list");
    // The desktop lists first, so a seed it wrongly sent would also show up in the laptop's list.
    for (auto* device : {&desktop, &laptop}) {
        auto listed = device->ok("categories_list");
        EXPECT_EQ(listed.size(), 4u);
        EXPECT_EQ(low_of(listed)["name"], "Someday");
    }
    EXPECT_EQ(server.object(user, "categories", "cat-seed-low")->data["name"], "Someday");
    EXPECT_EQ(server.count("PUT", "/v1/workspace/categories/cat-seed-low"), 0u);
    EXPECT_EQ(desktop.objects("categories_pending_push"), 0);
}

// A list runs while a save's PUT is out, and the server answers the list
// before it takes the save: the saved category is not pruned as deleted
// elsewhere.
TEST_F(CategoriesSynced, AListRunningWhileASaveIsBeingSentKeepsTheCategory)
{
    const std::string path = "/v1/workspace/categories/work";
    // The handler runs on another thread. It fills sent before it sets this flag, so once the flag
    // reads true the body is complete.
    std::atomic<bool> arrived = false;
    std::string sent;
    // The PUT is answered late and taken by the server only once the list has been answered.
    server.delay_next(path, std::chrono::seconds(3));
    // Replies with success but stores nothing, which leaves the server without "work" until the
    // test puts it there by hand.
    server.route("PUT", path, [&](const fake_backend::RecordedRequest& request, const auto&) {
        sent = request.body;
        arrived = true;
        return fake_backend::Reply{204, "", ""};
    });
    // The save blocks until its PUT is answered, so it needs its own thread while the list runs on
    // this one.
    auto saving = std::async(std::launch::async, [&] {
        return laptop.invoke("category_save", {{"category", category("work", 1, 10)}});
    });
    // Waits for either event: the PUT arriving, or the save ending without one. Watching the flag
    // alone would loop forever if the save failed early.
    while (!arrived && saving.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) { }
    ASSERT_TRUE(arrived) << "the save ended before it sent the category";

    // The server does not have "work" at this point, so only the laptop's knowledge of its
    // unfinished save can keep the row.
    EXPECT_EQ(laptop.ids("categories_list"), std::vector<std::string>{"work"});
    // Stores the body that was really sent, so the second list finds the category on the server,
    // as after a normal save.
    server.put_object(user, "categories", "work", json::Value::parse(sent));
    // Waits for the save to finish, so the last list and the pending count see its final state.
    auto saved = saving.get();
    EXPECT_TRUE(saved) << saved.error();
    EXPECT_EQ(laptop.ids("categories_list"), std::vector<std::string>{"work"});
    EXPECT_EQ(laptop.objects("categories_pending_push"), 0);
}

TEST_F(CategoriesSynced, LegacySaveOlderThanTheServerCopyIsDropped)
{
    // The server's copy is stamped 50. A save stamped 40 loses to it: the command still answers
    // "synced", but no row is stored and no PUT goes out. A save stamped 50 is a tie and is sent.
    server.put_object(user, "categories", "work", category("work", 1, 50));
    EXPECT_EQ(laptop.ok("category_save", {{"category", category("work", 1, 40)}})["status"], "synced");
    EXPECT_EQ(laptop.objects("categories"), 0);
    EXPECT_EQ(server.count("PUT", "/v1/workspace/categories/work"), 0u);
    EXPECT_EQ(laptop.ok("category_save", {{"category", category("work", 1, 50)}})["status"], "synced");
    EXPECT_EQ(server.count("PUT", "/v1/workspace/categories/work"), 1u) << "equal stamps are sent";
}

TEST_F(CategoriesSynced, SyncV2SavesAndDeletesReachTheOtherDevice)
{
    laptop.sync_v2(true);
    desktop.set_meta("feature:sync_v2:categories", "1");  // the collection's own flag counts
    EXPECT_EQ(laptop.ok("category_save", {{"category", category("work", 1, 10)}})["status"], "synced");
    EXPECT_EQ(desktop.ids("categories_list"), std::vector<std::string>{"work"});
    EXPECT_EQ(laptop.ok("category_delete", {{"id", "work"}}), nullptr);
    EXPECT_EQ(desktop.ids("categories_list"), std::vector<std::string>{});
    // After a save and a delete, no change is left waiting to be sent.
    EXPECT_TRUE(laptop.dirty("categories").empty());
}

// Seeded in sync v2, then a full re-read of the server's feed (a share reset,
// an expired cursor), and as the control an ordinary pull: the seeds stay,
// and reach the server and the other device.
TEST_F(CategoriesSynced, SyncV2SeedsSurviveAFullReReadAndReachTheServer)
{
    const std::vector<std::string> seeds{"cat-seed-critical", "cat-seed-high", "cat-seed-low", "cat-seed-medium"};
    for (bool full_reread : {true, false}) {
        // A fresh pair for each pass, in place of the fixture's devices, so the second pass does
        // not find the seeds of the first on the server.
        devices::TwoDevices<categories_store::CategoriesPolicy, tasks_store::TasksPolicy> two;
        two.laptop.sync_v2(true);
        two.desktop.sync_v2(true);
        two.laptop.ok("tasks_list");  // seeds the defaults
        // Set after the seeding and before the first list, so that this list meets the seeds and
        // the request for a full re-read together.
        if (full_reread)
            ASSERT_TRUE(local_store::write_needs_bootstrap(two.laptop.store(), "categories", true));
        // This test is about which seeds survive, not their order, so the ids are sorted to match
        // the expected list.
        auto sorted_ids = [](devices::CommandDevice& device) {
            auto ids = device.ids("categories_list");
            std::ranges::sort(ids);
            return ids;
        };
        // The laptop lists before the server is checked and before the desktop lists, since both
        // look for what the laptop has sent.
        EXPECT_EQ(sorted_ids(two.laptop), seeds) << full_reread;
        for (const auto& id : seeds)
            EXPECT_TRUE(two.server.object(two.user, "categories", id)) << id << " " << full_reread;
        EXPECT_EQ(sorted_ids(two.desktop), seeds) << full_reread;
    }
}

}  // namespace
