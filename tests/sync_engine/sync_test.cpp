// Two installations of one user, one fake backend: every change of either
// reaches the other, and no network fault loses a change.
#include "device.hpp"
#include "fake_sockets/sync_v2_acks.hpp"
#include "local_store/meta.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

using sync_test::Device;

// Tests compare whole objects, so the timestamp has to match as well as the title. An edit passes
// a higher updated_at than the default of 1.
json::Value task(const std::string& id, const std::string& title, std::int64_t updated_at = 1)
{
    return {{"id", id}, {"title", title}, {"updatedAt", updated_at}};
}

// A note whose stored form needs chunk rows (its ciphertext exceeds 2 MiB).
json::Value large_note(const std::string& id, char fill)
{
    // 2,500,000 bytes lie above the 2 MiB limit of 2,097,152, so the note needs chunks even before
    // encryption adds anything.
    std::string body(2'500'000, fill);
    // Every 97th byte becomes a letter that depends on its position: index 0 gives 'a', and index
    // 97 gives 't' because 97 % 26 is 19. The result depends only on the fill, so a test can build
    // the same note again to compare with.
    for (std::size_t i = 0; i < body.size(); i += 97)
        body[i] = static_cast<char>('a' + i % 26);
    return {{"id", id}, {"body", body}, {"updatedAt", 5}};
}

// Two devices of one account talk to the same fake backend, each with its own store. A change is
// saved on one device, pushed to the server and pulled by the other, and tests check the objects
// read back, the dirty marks left and sometimes the raw row counts. Faults are set on the server,
// or through a transport put between a store and the server.
class SyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler looks at on_write_ on each write, not once at setup, so a test can install
        // its hook after SetUp. The check for an empty hook is needed because calling an empty
        // std::function throws.
        fake_sockets::serve_sync_v2_writes_with_object(server_, [this](const fake_backend::RecordedRequest& request) {
            if (on_write_)
                on_write_(request.path);
        });
    }

    // Declared before server_ and therefore destroyed after it, so the hook outlives the server
    // whose write handler uses it.
    std::function<void(const std::string& path)> on_write_;

    fake_backend::FakeBackend server_;
    std::string user_ = server_.add_account("ada@example.com", "secret-password");
    Device laptop_{server_, user_};
    Device desktop_{server_, user_};
};

// A task nested as deep as the store takes, between two others: the two arrive,
// and the cursor moves past the page, so that a later change arrives too.
TEST_F(SyncTest, ADeepRecordInAPageDoesNotStopTheCollectionsSync)
{
    json::Value deep = json::Value::array();
    // The loop wraps the empty array 124 times, which gives 125 nested arrays; the task object
    // around them adds one more level.
    for (int level = 0; level < 124; ++level)
        deep = json::Value::array({deep});
    json::Value deep_task = task("deep", "nested");
    deep_task["share"] = deep;
    server_.put_object(user_, "tasks", "one", task("one", "first"));
    // The nested task goes in between the others, so "two" can arrive only if the pull carries on
    // past it.
    server_.put_object(user_, "tasks", "deep", deep_task);
    server_.put_object(user_, "tasks", "two", task("two", "second"));
    ASSERT_TRUE(desktop_.pull("tasks"));
    EXPECT_EQ(desktop_.read("tasks", "one"), task("one", "first"));
    EXPECT_EQ(desktop_.read("tasks", "two"), task("two", "second"));

    server_.put_object(user_, "tasks", "three", task("three", "later"));
    // This second pull would miss "three" if the cursor were still stuck before the nested record.
    ASSERT_TRUE(desktop_.pull("tasks"));
    EXPECT_EQ(desktop_.read("tasks", "three"), task("three", "later"));
}

TEST_F(SyncTest, TwoDevicesConvergeOnEditsDeletesAndChunkedObjects)
{
    laptop_.save("tasks", "t1", task("t1", "write report"));
    laptop_.save("tasks", "t2", task("t2", "call bank"));
    // The fake backend reads request bodies of up to 1 MiB, so the large note
    // enters the workspace as another device's upload would.
    server_.put_object(user_, "notes", "big", large_note("big", 'x'));
    ASSERT_TRUE(laptop_.push("tasks"));
    ASSERT_TRUE(laptop_.pull("notes"));
    EXPECT_TRUE(laptop_.dirty("tasks").empty());
    // One note gives more than two rows, its own row and the chunk rows, so a count of rows is not
    // a count of objects here.
    EXPECT_GT(laptop_.count("SELECT COUNT(*) FROM sync_objects WHERE collection = 'notes'"), 2)
        << "the note should be stored in chunks";

    ASSERT_TRUE(desktop_.pull("tasks"));
    ASSERT_TRUE(desktop_.pull("notes"));
    EXPECT_EQ(desktop_.read("tasks", "t1"), task("t1", "write report"));
    EXPECT_EQ(desktop_.read("tasks", "t2"), task("t2", "call bank"));
    EXPECT_EQ(desktop_.read("notes", "big"), large_note("big", 'x'));

    // Both sides change things at the same time.
    desktop_.save("tasks", "t1", task("t1", "write the final report", 2));
    desktop_.remove("tasks", "t2");
    laptop_.save("tasks", "t3", task("t3", "buy milk"));
    // Both devices push before either pulls, so each pull has the other side's work to fetch. They
    // touch different ids, t1 and t2 against t3, so no edit competes with another.
    ASSERT_TRUE(desktop_.push("tasks"));
    ASSERT_TRUE(laptop_.push("tasks"));
    // The same id gets a new body of the same size, so the chunks already stored on both devices
    // have to be replaced as a set. A leftover 'x' chunk would show in the comparison below.
    server_.put_object(user_, "notes", "big", large_note("big", 'y'));
    for (auto* device : {&laptop_, &desktop_}) {
        ASSERT_TRUE(device->pull("tasks"));
        ASSERT_TRUE(device->pull("notes"));
    }

    for (auto* device : {&laptop_, &desktop_}) {
        EXPECT_EQ(device->read("tasks", "t1"), task("t1", "write the final report", 2));
        EXPECT_EQ(device->read("tasks", "t2"), std::nullopt);
        EXPECT_EQ(device->read("tasks", "t3"), task("t3", "buy milk"));
        EXPECT_EQ(device->read("notes", "big"), large_note("big", 'y'));
        EXPECT_TRUE(device->dirty("tasks").empty());
    }
    // The delete left no tombstone behind once the server confirmed it.
    EXPECT_EQ(desktop_.count("SELECT COUNT(*) FROM sync_objects WHERE collection = 'tasks' AND object_id = 't2'"), 0);
    // The server keeps the object with a deleted flag, which is how the other device learns of the
    // removal.
    EXPECT_TRUE(server_.object(user_, "tasks", "t2")->deleted);
}

TEST_F(SyncTest, APushAnswered500KeepsThatObjectQueuedForTheNextPass)
{
    laptop_.save("tasks", "t1", task("t1", "one"));
    laptop_.save("tasks", "t2", task("t2", "two"));
    laptop_.save("tasks", "t3", task("t3", "three"));
    // The count of 1 limits the failure to a single request, so the second push below gets through
    // without any reset.
    server_.fail_next("/v1/workspace/tasks/t2", 500, 1, R"({"error":"database unavailable"})");

    auto pushed = laptop_.push("tasks");
    ASSERT_FALSE(pushed);
    // The error carries both the status line and the server's body, word for word.
    EXPECT_EQ(pushed.error(),
              R"(Backend request failed with status 500 Internal Server Error: {"error":"database unavailable"})");
    EXPECT_EQ(laptop_.dirty("tasks"), std::vector<std::string>{"t2"});
    EXPECT_FALSE(server_.object(user_, "tasks", "t2"));
    // "t3" reached the server although "t2" failed: the push tries the remaining objects and
    // reports the error at the end.
    EXPECT_TRUE(server_.object(user_, "tasks", "t3"));

    ASSERT_TRUE(laptop_.push("tasks"));
    EXPECT_TRUE(laptop_.dirty("tasks").empty());
    ASSERT_TRUE(desktop_.pull("tasks"));
    EXPECT_EQ(desktop_.read("tasks", "t2"), task("t2", "two"));
}

TEST_F(SyncTest, AConnectionCutDuringAPushLosesNothing)
{
    laptop_.save("tasks", "t1", task("t1", "one"));
    laptop_.remove("tasks", "gone");
    // One upload and one delete are cut off, since the two take different calls through the
    // transport.
    server_.drop_next("/v1/workspace/tasks/t1");
    server_.drop_next("/v1/workspace/tasks/gone");

    EXPECT_FALSE(laptop_.push("tasks"));
    // The tombstone counts as dirty too, so an unconfirmed delete is retried just like an
    // unconfirmed edit.
    EXPECT_EQ(laptop_.dirty("tasks").size(), 2u);

    ASSERT_TRUE(laptop_.push("tasks"));
    EXPECT_TRUE(laptop_.dirty("tasks").empty());
    EXPECT_EQ(server_.object(user_, "tasks", "t1")->data, task("t1", "one"));
    EXPECT_TRUE(server_.object(user_, "tasks", "gone")->deleted);
}

// Lets a test act just before a page request goes out.
class HookedTransport final : public sync_engine::SyncTransport {
public:
    // The inner transport is held by reference and has to outlive this object.
    HookedTransport(sync_engine::SyncTransport& inner, std::function<void(int)> before_fetch)
        : inner_(inner)
        , before_fetch_(std::move(before_fetch))
    {
    }
    std::expected<sync_engine::WriteAck, std::string> put_object(std::string_view c, std::string_view id,
                                                                 const json::Value& object) override
    {
        return inner_.put_object(c, id, object);
    }
    std::expected<sync_engine::DeleteAck, std::string> delete_object(std::string_view c, std::string_view id) override
    {
        return inner_.delete_object(c, id);
    }
    std::expected<sync_engine::PageOutcome, std::string> fetch_changes(std::string_view c, std::int64_t since,
                                                                       std::int64_t limit) override
    {
        // The counter goes up before the hook runs, so the first request is number 1, and a fault
        // set by the hook already applies to the request forwarded next.
        before_fetch_(++fetches_);
        return inner_.fetch_changes(c, since, limit);
    }

private:
    sync_engine::SyncTransport& inner_;
    std::function<void(int)> before_fetch_;
    int fetches_ = 0;
};

TEST_F(SyncTest, APageDroppedMidwayIsReadAgainByTheNextPull)
{
    // With pages of 20, 45 notes take three requests: 20, 20 and 5.
    for (int i = 0; i < 45; ++i)
        server_.put_object(user_, "notes", "n" + std::to_string(i), {{"id", "n" + std::to_string(i)}, {"i", i}});

    HookedTransport dropping(desktop_.transport(), [&](int fetch) {
        // Twice: the HTTP client quietly retries a request whose reused connection died.
        if (fetch == 2)
            server_.drop_next("/v1/workspace/notes/changes", 2);
    });
    // The pull is called directly here so that it runs through the hooked transport.
    auto pulled = sync_engine::pull_changes(desktop_.store(), dropping, "notes");
    ASSERT_FALSE(pulled);
    // The first page of 20 is in, and its cursor kept.
    EXPECT_EQ(desktop_.count("SELECT COUNT(*) FROM sync_objects WHERE collection = 'notes'"), 20);
    auto cursor = local_store::read_sync_cursor(desktop_.store(), "notes");
    ASSERT_TRUE(cursor);
    EXPECT_GT(*cursor, 0);

    ASSERT_TRUE(desktop_.pull("notes"));
    // The second pull goes on from the kept cursor and adds the 25 notes still missing.
    EXPECT_EQ(desktop_.count("SELECT COUNT(*) FROM sync_objects WHERE collection = 'notes'"), 45);
    EXPECT_EQ(desktop_.read("notes", "n44"), (json::Value{{"id", "n44"}, {"i", 44}}));
}

TEST_F(SyncTest, AnEditMadeWhileItsPushIsInFlightIsNeverOverwritten)
{
    laptop_.save("tasks", "t1", task("t1", "first draft"));
    // The server answers with its copy of what was sent; meanwhile the user edits again.
    on_write_ = [&](const std::string&) { laptop_.save("tasks", "t1", task("t1", "second draft", 2)); };
    // The push succeeds, since the server did accept the first draft. Its answer must not be
    // stored, because the row has changed since it was sent.
    ASSERT_TRUE(laptop_.push("tasks"));
    EXPECT_EQ(laptop_.read("tasks", "t1"), task("t1", "second draft", 2));
    // The mark has to stay, or the second draft would exist on this device only.
    EXPECT_EQ(laptop_.dirty("tasks"), std::vector<std::string>{"t1"});
}

TEST_F(SyncTest, APullNeverOverwritesOrRemovesADirtyObject)
{
    server_.put_object(user_, "tasks", "t1", task("t1", "server"));
    server_.put_object(user_, "tasks", "t2", task("t2", "server"));
    laptop_.save("tasks", "t1", task("t1", "local edit", 3));
    laptop_.save("tasks", "t2", task("t2", "local edit", 3));
    // The server holds two versions of "t2", so the pull meets a newer remote change for an object
    // with a local edit.
    server_.put_object(user_, "tasks", "t2", task("t2", "server later"));
    ASSERT_TRUE(laptop_.pull("tasks"));
    EXPECT_EQ(laptop_.read("tasks", "t1"), task("t1", "local edit", 3));
    // The marks survive the pull as well as the contents, so both edits are still due to be
    // pushed.
    EXPECT_EQ(laptop_.dirty("tasks").size(), 2u);
}

TEST_F(SyncTest, TheGuardSkipsARowWrittenAfterItWasSeen)
{
    laptop_.save("tasks", "t1", task("t1", "seen"));
    auto seen = local_store::read_row_version(laptop_.store(), "tasks", "t1");
    // Two checks in one: the lookup succeeded, and it found a row whose version can be used as the
    // guard.
    ASSERT_TRUE(seen && *seen);
    laptop_.save("tasks", "t1", task("t1", "edited"));

    auto stored = local_store::store_pulled_object(laptop_.store(), "tasks", "t1", task("t1", "server"), 9, *seen);
    ASSERT_TRUE(stored) << stored.error();
    // A skipped write is a success with written set to false, not an error, so callers have to
    // look at the flag to know whether anything was stored.
    EXPECT_FALSE(stored->written);
    auto purged = local_store::purge_if_unchanged(laptop_.store(), "tasks", "t1", *seen);
    ASSERT_TRUE(purged);
    EXPECT_FALSE(purged->written);
    EXPECT_EQ(laptop_.read("tasks", "t1"), task("t1", "edited"));

    auto current = local_store::read_row_version(laptop_.store(), "tasks", "t1");
    // The row still has its unpushed edit, yet the write goes through and clears the dirty mark.
    // The guard compares row versions only; keeping a pull away from dirty rows is a separate
    // check for the caller.
    auto applied = local_store::store_pulled_object(laptop_.store(), "tasks", "t1", task("t1", "server"), 9, *current);
    ASSERT_TRUE(applied && applied->written);
    EXPECT_EQ(laptop_.read("tasks", "t1"), task("t1", "server"));
    EXPECT_TRUE(laptop_.dirty("tasks").empty());
}

TEST_F(SyncTest, AResetReReadsEverythingAndDropsWhatTheServerNoLongerHas)
{
    server_.put_object(user_, "tasks", "kept", task("kept", "k"));
    ASSERT_TRUE(laptop_.pull("tasks"));
    // Rows the server never listed: one clean (gone for good), one with a local change.
    ASSERT_TRUE(
        local_store::store_pulled_object(laptop_.store(), "tasks", "stale", task("stale", "s"), 1, std::nullopt));
    laptop_.save("tasks", "mine", task("mine", "m"));
    ASSERT_TRUE(local_store::write_needs_bootstrap(laptop_.store(), "tasks", true));

    // The re-read sweeps rows the server did not list, but only clean ones: "stale" goes, while
    // "mine" stays because its change has not been sent.
    ASSERT_TRUE(laptop_.pull("tasks"));
    EXPECT_EQ(laptop_.read("tasks", "kept"), task("kept", "k"));
    EXPECT_EQ(laptop_.read("tasks", "stale"), std::nullopt);
    EXPECT_EQ(laptop_.read("tasks", "mine"), task("mine", "m"));
    // The flag is cleared once the re-read is complete, so the next pull can use the cursor again.
    EXPECT_EQ(local_store::read_needs_bootstrap(laptop_.store(), "tasks"), false);
}

TEST_F(SyncTest, AnExpiredCursorReadsTheFeedAgainFromTheStart)
{
    server_.put_object(user_, "tasks", "a", task("a", "1"));
    ASSERT_TRUE(laptop_.pull("tasks"));
    server_.put_object(user_, "tasks", "b", task("b", "2"));
    // The limit lies above the laptop's cursor and above 0, so both the normal request and the
    // restart from the beginning are refused.
    server_.expire_cursors_before(1'000'000);
    auto pulled = laptop_.pull("tasks");
    // Even the full read is refused now: the pull says so and keeps what it had.
    ASSERT_FALSE(pulled);
    EXPECT_EQ(pulled.error(), "sync cursor expired; re-sync from 0");
    EXPECT_EQ(laptop_.read("tasks", "a"), task("a", "1"));
    // No cursor lies below 0, so the feed answers again, and the pull recovers with no other
    // repair to the store.
    server_.expire_cursors_before(0);
    ASSERT_TRUE(laptop_.pull("tasks"));
    EXPECT_EQ(laptop_.read("tasks", "b"), task("b", "2"));
}

TEST_F(SyncTest, AFeedThatPromisesMoreWithoutMovingOnStopsThePull)
{
    server_.put_object(user_, "tasks", "a", task("a", "1"));
    ASSERT_TRUE(laptop_.pull("tasks"));
    json::Value change = {{"objectId", "b"}, {"seq", 7}, {"deleted", false}, {"data", task("b", "2")}};
    // The feed claims there is more but names 7 as the next cursor whatever it is asked, so a pull
    // that trusted it would loop for ever.
    json::Value stuck = {{"changes", json::Value::array({change})}, {"nextCursor", 7}, {"more", true}};
    server_.route("GET", "/v1/workspace/tasks/changes", [&](const auto&, const auto&) {
        return fake_backend::Reply{200, stuck.dump()};
    });
    for (bool full_reread : {false, true}) {
        SCOPED_TRACE(full_reread ? "full re-read" : "from the cursor");
        ASSERT_TRUE(local_store::write_needs_bootstrap(laptop_.store(), "tasks", full_reread));
        // The cursor is put back each time, because the pull before may have moved it to 7, and
        // then the first request would already show no progress.
        ASSERT_TRUE(local_store::write_sync_cursor(laptop_.store(), "tasks", 1));
        // Requests are counted per pull, so those of the earlier round have to go first.
        server_.clear_requests();
        auto pulled = laptop_.pull("tasks");
        ASSERT_FALSE(pulled);
        EXPECT_EQ(pulled.error(), "sync stopped: the server's change feed did not move past cursor 7 (it answered 7 "
                                  "with more to come)");
        // The first answer moves the cursor up to 7 and is accepted. The second, asked from 7,
        // gives 7 again and ends the pull.
        EXPECT_EQ(server_.count("GET", "/v1/workspace/tasks/changes"), 2u);
        // Nothing the feed left out is swept, and the re-read is still pending.
        EXPECT_EQ(laptop_.read("tasks", "a"), task("a", "1"));
        // The flag keeps the value it was given. Clearing it after a broken re-read would leave
        // the store incomplete with nothing to start another.
        EXPECT_EQ(local_store::read_needs_bootstrap(laptop_.store(), "tasks"), full_reread);
    }
}

}  // namespace

namespace {

// Answers every write with its sequence number and the object sent, and keeps what was sent.
class RecordingTransport final : public sync_engine::SyncTransport {
public:
    std::expected<sync_engine::WriteAck, std::string> put_object(std::string_view, std::string_view,
                                                                 const json::Value& object) override
    {
        sent.push_back(object);
        // The count of objects sent so far serves as the sequence number, so the first write is
        // answered with 1. The object is echoed back, which gives the push something to store.
        return sync_engine::WriteAck{static_cast<std::int64_t>(sent.size()), false, object, false};
    }
    std::expected<sync_engine::DeleteAck, std::string> delete_object(std::string_view, std::string_view) override
    {
        return sync_engine::DeleteAck{1};
    }
    std::expected<sync_engine::PageOutcome, std::string> fetch_changes(std::string_view, std::int64_t,
                                                                       std::int64_t) override
    {
        // Reading the feed is an error here, so a push that tried it would get a failure and not
        // an empty page.
        return std::unexpected(std::string("not used"));
    }
    std::vector<json::Value> sent;
};

TEST_F(SyncTest, AChunkedObjectIsPushedWholeAndStoredCleanInChunks)
{
    laptop_.save("notes", "big", large_note("big", 'z'));
    // The fake backend takes request bodies of up to 1 MiB, too small for this note, so the push
    // goes to a recorder.
    RecordingTransport transport;
    sync_engine::NoopStaleAckHandler handler;
    ASSERT_TRUE(sync_engine::push_dirty_objects(laptop_.store(), transport, "notes", handler));
    // A single write for the whole note: its chunk rows are a matter of local storage and are not
    // sent as objects of their own.
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0], large_note("big", 'z'));
    EXPECT_TRUE(laptop_.dirty("notes").empty());
    // After the acknowledgement the note is clean and still split into chunks, and it reads back
    // whole.
    EXPECT_GT(laptop_.count("SELECT COUNT(*) FROM sync_objects WHERE collection = 'notes'"), 2);
    EXPECT_EQ(laptop_.read("notes", "big"), large_note("big", 'z'));
}

}  // namespace

namespace {

TEST_F(SyncTest, TwoChangesOfOneObjectInOnePageAreBothApplied)
{
    server_.put_object(user_, "tasks", "t1", task("t1", "v1"));
    // "t1" is written twice before the pull, so the later title has to win within one page.
    server_.put_object(user_, "tasks", "t1", task("t1", "v2"));
    server_.put_object(user_, "tasks", "t2", task("t2", "x"));
    // This change carries null in place of an object and is not marked as a delete.
    server_.put_object(user_, "tasks", "t2", json::Value());
    ASSERT_TRUE(laptop_.pull("tasks"));
    EXPECT_EQ(laptop_.read("tasks", "t1"), task("t1", "v2"));
    // A change without data stores nothing over the earlier one.
    EXPECT_EQ(laptop_.read("tasks", "t2"), task("t2", "x"));
}

}  // namespace

namespace {

TEST_F(SyncTest, AnIdWithPathCharactersStaysOnePathSegment)
{
    laptop_.save("tasks", "a/b?c d", task("a/b?c d", "odd id"));
    ASSERT_TRUE(laptop_.push("tasks"));
    auto requests = server_.requests();
    ASSERT_FALSE(requests.empty());
    // The slash, question mark and space are sent as %2F, %3F and %20. A bare slash would add a
    // path segment, and a bare question mark would begin the query.
    EXPECT_EQ(requests.back().target, "/v1/workspace/tasks/a%2Fb%3Fc%20d");
    ASSERT_TRUE(desktop_.pull("tasks"));
    // The other device gets the id in its original form, so the encoding is confined to the
    // request path.
    EXPECT_EQ(desktop_.read("tasks", "a/b?c d"), task("a/b?c d", "odd id"));
}

}  // namespace
