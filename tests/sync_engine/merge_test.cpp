/*
 * Checks how local and remote records are merged by id and stamp, how tombstones hide records, and
 * how a hidden server record gets its delete queued again. The merge and filter tests work on
 * plain vectors of Item, while the last test needs a signed-in Device because the queued deletes
 * live in its store.
 */
#include "device.hpp"
#include "records/conversions.hpp"
#include "sync_engine/merge.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace sync_engine;

// A minimal record with an id and a stamp. The side field marks where a record came from, and
// since equality covers all three fields, a wrong winner of a tie fails the comparison although id
// and stamp agree.
struct Item {
    std::string id;
    std::int64_t updatedAt = 0;
    std::string side;
    bool operator==(const Item&) const = default;
};

// Orders by id so that the expectations do not depend on the order in which the merge returns its
// records.
std::vector<Item> sorted(std::vector<Item> items)
{
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.id < b.id; });
    return items;
}

TEST(MergeLocalAndRemote, TheLaterStampWinsAndTiesFollowTheRule)
{
    std::vector<Item> local = {
        {"same", 5, "local"}, {"newer", 9, "local"}, {"older", 1, "local"}, {"only", 1, "local"}};
    std::vector<Item> remote = {
        {"same", 5, "remote"}, {"newer", 3, "remote"}, {"older", 4, "remote"}, {"theirs", 2, "remote"}};
    // With false the local record wins a tie: "same" has stamp 5 on both sides and stays local.
    // "newer" stays local by 9 against 3, "older" turns remote by 4 against 1, and ids found on
    // one side are kept.
    EXPECT_EQ(sorted(merge_local_and_remote(local, remote, false)), (std::vector<Item>{{"newer", 9, "local"},
                                                                                       {"older", 4, "remote"},
                                                                                       {"only", 1, "local"},
                                                                                       {"same", 5, "local"},
                                                                                       {"theirs", 2, "remote"}}));
    EXPECT_EQ(sorted(merge_local_and_remote(local, remote, true)), (std::vector<Item>{{"newer", 9, "local"},
                                                                                      {"older", 4, "remote"},
                                                                                      {"only", 1, "local"},
                                                                                      {"same", 5, "remote"},
                                                                                      {"theirs", 2, "remote"}}));
    EXPECT_TRUE(merge_local_and_remote(std::vector<Item>{}, std::vector<Item>{}, false).empty());
}

TEST(MergeLocalAndRemote, RepeatedIdsOnOneSide)
{
    // The later remote record stands for its id; a second local record replaces the first only when newer.
    std::vector<Item> remote = {{"r", 1, "remote-1"}, {"r", 0, "remote-2"}};
    std::vector<Item> local = {{"l", 4, "local-1"}, {"l", 4, "local-2"}, {"r", 0, "local"}};
    // With true an equal stamp keeps what already stands: "local-2" does not replace "local-1" at
    // 4, and the local "r" at 0 does not replace "remote-2" at 0.
    EXPECT_EQ(sorted(merge_local_and_remote(local, remote, true)),
              (std::vector<Item>{{"l", 4, "local-1"}, {"r", 0, "remote-2"}}));
    // With false an equal stamp is enough to replace, so "local-2" takes over. The local "r" at 0
    // wins only because "remote-2" at 0 stands for the id; "remote-1" at 1 would have beaten it.
    EXPECT_EQ(sorted(merge_local_and_remote(local, remote, false)),
              (std::vector<Item>{{"l", 4, "local-2"}, {"r", 0, "local"}}));
}

TEST(Tombstones, ShadowRecordsDeletedAtOrAfterTheirLastChange)
{
    Tombstones tombstones = {{"a", 10}, {"b", 5}, {"a", 1}};
    std::vector<Item> items = {{"a", 10, ""}, {"b", 6, ""}, {"c", 1, ""}, {"a", 11, ""}};
    // The first "a" goes since 10 is not later than its tombstone's 10, while 11 is. "b" stays by
    // 6 against 5, and "c" has no tombstone. The survivors keep their order.
    EXPECT_EQ(records::drop_tombstoned(items, tombstones),
              (std::vector<Item>{{"b", 6, ""}, {"c", 1, ""}, {"a", 11, ""}}));
    EXPECT_EQ(records::drop_tombstoned(items, Tombstones{}), items);
    EXPECT_TRUE(is_tombstoned(Item{"a", 3, ""}, tombstones)) << "only the first tombstone of an id counts";
    EXPECT_FALSE(is_tombstoned(Item{"a", 3, ""}, {}));
}

TEST(Tombstones, ShadowedServerRecordsHaveTheirDeleteQueuedAgain)
{
    fake_backend::FakeBackend server;
    sync_test::Device device(server, server.add_account("a@example.com", "password"));
    Tombstones tombstones = {{"x", 10}, {"y", 10}};
    // Only "x" is shadowed, 9 against 10. "y" changed at 11, after its tombstone, and "z" has
    // none, so neither may have a delete queued.
    std::vector<Item> remote = {{"x", 9, ""}, {"y", 11, ""}, {"z", 1, ""}};
    ASSERT_TRUE(requeue_tombstoned_deletes(device.store(), "note_folders", tombstones, remote));
    auto pending = load_pending_deletes(device.store(), "note_folders");
    ASSERT_TRUE(pending);
    ASSERT_EQ(pending->size(), 1u);
    EXPECT_EQ((*pending)[0].id, "x");
}

}  // namespace
