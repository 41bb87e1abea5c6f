// The nine flashcard commands through the command table: each collection
// offline and between two devices in both sync modes, the id and record
// checks of a save, and what a legacy save or delete that did not reach the
// server becomes later.
#include "devices/collection_device.hpp"
#include "flashcards_store/flashcards.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Device = devices::Device<flashcards_store::DecksPolicy, flashcards_store::CardsPolicy,
                               flashcards_store::FlashcardFoldersPolicy>;
using TwoDevices = devices::TwoDevices<flashcards_store::DecksPolicy, flashcards_store::CardsPolicy,
                                       flashcards_store::FlashcardFoldersPolicy>;

// One row drives the looped tests for a single collection, so a new row gets every looped check.
// The command names go straight to invoke, and collection names the local records, the sync
// markers and the delete queue.
struct Member {
    std::string collection;
    std::string list;
    std::string save;
    std::string remove;
    std::string key;
    // Wording used in error texts. It differs from key only for folders, where the argument is
    // "folder" but errors say "flashcard folder".
    std::string label;
    // The record as the front end sends it, and as it is stored and listed.
    json::Value (*sent)(const std::string& id, std::int64_t updated_at);
    // Expected listing of what sent produces: fields left out come back with defaults, and some
    // sent fields are absent.
    json::Value (*stored)(const std::string& id, std::int64_t updated_at);

    json::Value save_args(const std::string& id, std::int64_t updated_at) const
    {
        return {{key, sent(id, updated_at)}};
    }
    std::string push_queue() const;
    std::string delete_queue() const { return collection + "_pending_delete"; }
};

// The push queues use snake case while delete_queue builds on the camel case collection name, so
// neither name can be derived from the other by adding a suffix.
std::string Member::push_queue() const
{
    if (collection == "flashcardDecks")
        return "flashcard_decks_pending_push";
    if (collection == "flashcardCards")
        return "flashcard_cards_pending_push";
    // Any collection not matched above ends up here, so a fourth row in members() needs its own
    // branch first.
    return "flashcard_folders_pending_push";
}

const std::vector<Member>& members()
{
    // Built once, on first use. The fields are filled by position, and sent and stored have the
    // same type, so swapping the two lambdas would still compile and only show up as failing
    // comparisons.
    static const std::vector<Member> all{
        {"flashcardDecks", "flashcard_decks_list", "flashcard_deck_save", "flashcard_deck_delete", "deck", "deck",
         [](const std::string& id, std::int64_t at) -> json::Value {
             // folder_id and the null archivedAt have no counterpart in the stored form below, so
             // the listing must come back without them.
             return {{"id", id},
                     {"name", "Spanish"},
                     {"config", {{"learningStepsMinutes", json::Value::array()}}},
                     {"folder_id", "f1"},
                     {"archivedAt", nullptr},
                     {"updatedAt", at}};
         },
         [](const std::string& id, std::int64_t at) -> json::Value {
             // The id is pasted into the JSON text unescaped, so test ids must not contain quotes
             // or backslashes.
             return json::Value::parse(R"({"id":")" + id +
                                       R"(","name":"Spanish","description":"","accent":"sage",
                                          "config":{"learningStepsMinutes":[]},"createdAt":0,"updatedAt":)" +
                                       std::to_string(at) + "}");
         }},
        {"flashcardCards", "flashcard_cards_list", "flashcard_card_save", "flashcard_card_delete", "card", "card",
         [](const std::string& id, std::int64_t at) -> json::Value {
             // Leaves out back, state, intervalDays, reps, lapses and createdAt on purpose, so the
             // stored form shows the default of each.
             return {{"id", id},
                     {"deckId", "d1"},
                     {"front", "hola"},
                     {"ease", 3},
                     {"history", {{{"ts", 5}, {"grade", "good"}, {"ivl", 1}}}},
                     {"updatedAt", at}};
         },
         [](const std::string& id, std::int64_t at) -> json::Value {
             return {{"id", id},        {"deckId", "d1"},
                     {"front", "hola"}, {"back", ""},
                     {"state", "new"},  {"intervalDays", 0.0},
                     {"ease", 3.0},     {"reps", 0},
                     {"lapses", 0},     {"history", {{{"ts", 5}, {"grade", "good"}, {"ivl", 1.0}}}},
                     {"createdAt", 0},  {"updatedAt", at}};
         }},
        {"flashcardFolders", "flashcard_folders_list", "flashcard_folder_save", "flashcard_folder_delete", "folder",
         "flashcard folder",
         [](const std::string& id, std::int64_t at) -> json::Value {
             // The null parentId must be missing from the listing, not returned as null.
             return {{"id", id}, {"name", "Languages"}, {"parentId", nullptr}, {"updatedAt", at}};
         },
         [](const std::string& id, std::int64_t at) -> json::Value {
             return {{"id", id}, {"name", "Languages"}, {"createdAt", 0}, {"updatedAt", at}};
         }},
    };
    return all;
}

// Walks one device from legacy mode to sync v2 without a signed-in server. In legacy mode a
// command reports an error yet still takes effect locally and is queued; in sync v2 the same
// commands succeed and leave dirty records instead.
TEST(FlashcardsOffline, EachCollectionStoresQueuesAndDeletesThenHandsTheQueuesToSyncV2)
{
    for (const auto& member : members()) {
        SCOPED_TRACE(member.collection);
        Device device;
        EXPECT_EQ(device.invoke(member.save, member.save_args("a", 10)).error(), "Sign in to cloud sync first");
        EXPECT_FALSE(device.invoke(member.save, member.save_args("b", 20)));
        // b was saved last and has the larger stamp, 20 against 10, and is expected first. Both
        // records are listed although both saves returned an error.
        EXPECT_EQ(device.ok(member.list), json::Value::array({member.stored("b", 20), member.stored("a", 10)}));
        EXPECT_EQ(device.objects(member.push_queue()), 2) << "unsent saves wait for the next list";

        EXPECT_EQ(device.invoke(member.remove, {{"id", "b"}}).error(), "Sign in to cloud sync first");
        EXPECT_EQ(device.objects(member.delete_queue()), 1);
        // The refused delete already hides b locally, while its queue entry remembers that the
        // server has not been told.
        EXPECT_EQ(device.ids(member.list), std::vector<std::string>{"a"});

        device.sync_v2(true);
        EXPECT_EQ(device.ok(member.save, member.save_args("c", 5))["status"], "savedLocally")
            << "sync v2 saves offline wait for the next push";
        EXPECT_EQ(device.ok(member.remove, {{"id", "a"}}), nullptr);
        EXPECT_EQ(device.ids(member.list), std::vector<std::string>{"c"});
        // Both legacy queues must be empty after the switch, their work now being carried by dirty
        // records. The queued save of a ends as a tombstone because a was deleted after it.
        EXPECT_EQ(device.objects(member.push_queue()), 0);
        EXPECT_EQ(device.objects(member.delete_queue()), 0);
        EXPECT_EQ(device.dirty(member.collection).size(), 3u) << "c, and the tombstones of a and b";
    }
}

TEST(FlashcardsOffline, ASaveChecksTheIdThenTheRecordBeforeAnythingIsStored)
{
    // error is compared as a prefix, so the invalid cases need not fix the detail that follows the
    // colon.
    struct Case {
        json::Value record;
        std::string error;
    };
    for (const auto& member : members()) {
        SCOPED_TRACE(member.collection);
        const std::string missing = member.label + " is missing a string id";
        // The first five records have no usable id: absent, a number, empty, only whitespace
        // including a no-break space, and an array instead of an object. The last two have a good
        // id, so they get as far as the record check and fail on a fractional and a textual stamp.
        const std::vector<Case> cases{
            {json::Value::object(), missing},
            {{{"id", 7}}, missing},
            {{{"id", ""}}, missing},
            {{{"id", " \t\u00a0"}}, missing},
            {json::Value::array({"x"}), missing},
            {{{"id", "x"}, {"createdAt", 1.5}}, "invalid " + member.label + ": "},
            {{{"id", "x"}, {"updatedAt", "2"}}, "invalid " + member.label + ": "},
        };
        // All cases share one device, so anything a refused save left behind would show in the
        // counts after the loop.
        Device device;
        device.sync_v2(true);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.record.dump());
            auto reply = device.invoke(member.save, {{member.key, c.record}});
            // Stops here if a save was accepted, since the next line reads the error of the reply.
            ASSERT_FALSE(reply);
            EXPECT_TRUE(reply.error().starts_with(c.error)) << reply.error();
        }
        EXPECT_EQ(device.objects(member.collection), 0);
        // Has to be checked before the accepted save and the list below, because a list command
        // writes these markers itself.
        EXPECT_EQ(device.count("SELECT COUNT(*) FROM sync_meta WHERE key LIKE 'migration.%'"), 0)
            << "a refused record runs no migration";

        EXPECT_EQ(device.ok(member.save, {{member.key, {{"id", " x "}}}})["status"], "savedLocally");
        EXPECT_EQ(device.ids(member.list), std::vector<std::string>{" x "}) << "the id is kept as it was given";
        EXPECT_FALSE(device.invoke(member.remove, {{"id", "  "}})) << "a blank id names nothing";
        // Only the save is dirty, so the refused delete left no tombstone for the blank id.
        EXPECT_EQ(device.dirty(member.collection), std::vector<std::string>{" x "});
    }
}

TEST(FlashcardsOffline, OneCommandWritesAllThreeMigrationMarkersOnce)
{
    Device device;
    // "0" differs from the "1" the migration writes, so finding it unchanged afterwards proves
    // that an existing marker is not written again.
    device.set_meta("migration.flashcardCards.v1", "0");
    device.ok("flashcard_folders_list");
    EXPECT_EQ(device.count("SELECT COUNT(*) FROM sync_meta WHERE value = '1' AND key IN ("
                           "'migration.flashcardDecks.v1', 'migration.flashcardFolders.v1')"),
              2);
    EXPECT_EQ(device.count("SELECT COUNT(*) FROM sync_meta WHERE key = 'migration.flashcardCards.v1' AND value = '0'"),
              1);
}

TEST(FlashcardsSynced, EachCollectionReachesTheOtherDeviceInBothModes)
{
    for (const auto& member : members()) {
        SCOPED_TRACE(member.collection);
        TwoDevices devices;
        EXPECT_EQ(devices.laptop.ok(member.list), json::Value::array());
        // The first list against the backend leaves one import marker per collection, here still
        // in legacy mode.
        EXPECT_EQ(devices.laptop.count("SELECT COUNT(*) FROM sync_meta WHERE key = 'backend_import." +
                                       member.collection + ".workspace.v1'"),
                  1);
        EXPECT_EQ(devices.laptop.ok(member.save, member.save_args("a", 10))["status"], "synced");
        EXPECT_EQ(devices.desktop.ok(member.list), json::Value::array({member.stored("a", 10)}));
        EXPECT_EQ(devices.laptop.ok(member.remove, {{"id", "a"}}), nullptr);
        EXPECT_EQ(devices.desktop.ok(member.list), json::Value::array());

        devices.laptop.sync_v2(true);
        devices.desktop.sync_v2(true);
        // A fresh id is used after the switch. The exact one-element list on the desktop then also
        // shows that a, deleted in legacy mode, has not come back.
        EXPECT_EQ(devices.laptop.ok(member.save, member.save_args("b", 20))["status"], "synced");
        EXPECT_EQ(devices.desktop.ok(member.list), json::Value::array({member.stored("b", 20)}));
        EXPECT_EQ(devices.laptop.ok(member.remove, {{"id", "b"}}), nullptr);
        EXPECT_EQ(devices.desktop.ok(member.list), json::Value::array());
    }
}

class FlashcardsLegacy : public ::testing::Test {
protected:
    // The first list runs while the server still answers, so no test injects a failure before the
    // laptop has completed one.
    void SetUp() override { EXPECT_EQ(laptop.ok("flashcard_cards_list"), json::Value::array()); }

    static json::Value card(const std::string& id, std::int64_t updated_at, const std::string& state = "new")
    {
        return {{"id", id}, {"deckId", "d1"}, {"state", state}, {"updatedAt", updated_at}};
    }

    // Must stay above the references, which bind to its members and are initialised in declaration
    // order.
    TwoDevices devices;
    Device& laptop = devices.laptop;
    Device& desktop = devices.desktop;
    fake_backend::FakeBackend& server = devices.server;
    const std::string& user = devices.user;
};

TEST_F(FlashcardsLegacy, AReviewSavedWhileTheBackendWasDownReachesTheServerOnTheNextList)
{
    server.fail_next("/v1/", 503, 100);
    EXPECT_FALSE(laptop.invoke("flashcard_card_save", {{"card", card("c1", 10, "review")}}));
    server.clear_faults();
    // Proves that the failed save really did not arrive; otherwise the checks after the list would
    // say nothing about the queue.
    ASSERT_FALSE(server.object(user, "flashcardCards", "c1"));

    // This list is what sends the queued save: the server has c1 afterwards and the queue is
    // empty.
    EXPECT_EQ(laptop.ids("flashcard_cards_list"), std::vector<std::string>{"c1"});
    ASSERT_TRUE(server.object(user, "flashcardCards", "c1"));
    EXPECT_EQ(server.object(user, "flashcardCards", "c1")->data["state"], "review");
    EXPECT_EQ(laptop.objects("flashcard_cards_pending_push"), 0);
    EXPECT_EQ(desktop.ok("flashcard_cards_list")[0]["state"], "review");
}

// The laptop queues c1 at stamp 10, then the desktop stores it at 20. The next laptop list must
// serve the copy stamped 20 and drop its own entry, so the older save is not tried again.
TEST_F(FlashcardsLegacy, AQueuedSaveNeverOverwritesANewerReviewFromAnotherDevice)
{
    server.fail_next("/v1/", 503, 100);
    EXPECT_FALSE(laptop.invoke("flashcard_card_save", {{"card", card("c1", 10, "learning")}}));
    server.clear_faults();
    EXPECT_EQ(desktop.ok("flashcard_card_save", {{"card", card("c1", 20, "review")}})["status"], "synced");

    EXPECT_EQ(laptop.ok("flashcard_cards_list")[0]["state"], "review");
    EXPECT_EQ(server.object(user, "flashcardCards", "c1")->data["updatedAt"], 20);
    EXPECT_EQ(laptop.objects("flashcard_cards_pending_push"), 0);
}

TEST_F(FlashcardsLegacy, EqualStampsServeTheServerCopy)
{
    EXPECT_EQ(laptop.ok("flashcard_card_save", {{"card", card("c1", 10, "learning")}})["status"], "synced");
    // Written straight to the server with the same stamp, 10. Only the state differs, which tells
    // which copy the list served.
    server.put_object(user, "flashcardCards", "c1", card("c1", 10, "review"));
    EXPECT_EQ(laptop.ok("flashcard_cards_list")[0]["state"], "review");
}

TEST_F(FlashcardsLegacy, ADeleteTheServerAnswers404CountsAsDone)
{
    EXPECT_EQ(laptop.ok("flashcard_card_delete", {{"id", "never-synced"}}), nullptr);
    // The delete is sent even for an id this device never held, and the empty queue below shows
    // that it will not be repeated.
    EXPECT_EQ(server.count("DELETE", "/v1/workspace/flashcardCards/never-synced"), 1u);
    EXPECT_EQ(laptop.objects("flashcardCards_pending_delete"), 0);
}

TEST_F(FlashcardsLegacy, ARecordDeletedInLegacyModeStaysDeletedAfterASwitchToSyncV2AndAFullPull)
{
    EXPECT_EQ(laptop.ok("flashcard_card_save", {{"card", card("c1", 10)}})["status"], "synced");
    // Fails the delete of this one card, leaving it live on the server and the delete waiting in
    // the legacy queue.
    server.fail_next("/v1/workspace/flashcardCards/c1", 503);
    EXPECT_FALSE(laptop.invoke("flashcard_card_delete", {{"id", "c1"}}));
    EXPECT_EQ(laptop.objects("flashcardCards_pending_delete"), 1);

    laptop.sync_v2(true);
    // The first push fails, so the pull from the start of the change feed still
    // finds the card live on the server.
    server.fail_next("/v1/workspace/flashcardCards/c1", 503);
    // The pull brings c1 back as live, but the unsent local delete must win, so the list stays
    // empty and c1 stays dirty for another try.
    EXPECT_EQ(laptop.ok("flashcard_cards_list"), json::Value::array());
    EXPECT_FALSE(server.object(user, "flashcardCards", "c1")->deleted);
    EXPECT_EQ(laptop.dirty("flashcardCards"), std::vector<std::string>{"c1"});

    // The fault is used up by now, so this second list pushes the delete. The server keeps the
    // object and marks it deleted.
    EXPECT_EQ(laptop.ok("flashcard_cards_list"), json::Value::array());
    EXPECT_TRUE(server.object(user, "flashcardCards", "c1")->deleted);
    desktop.sync_v2(true);
    EXPECT_EQ(desktop.ok("flashcard_cards_list"), json::Value::array());
}

}  // namespace
