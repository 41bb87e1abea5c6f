// The push and the pull against a scripted transport: a run belongs to the
// user it started for, the two serialise per collection, and ids shaped like
// chunk row ids from the server neither stop a pull nor reach local chunks.
#include "local_store/guarded_write.hpp"
#include "local_store/json_value_policy.hpp"
#include "local_store/meta.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/secrets.hpp"
#include "local_store/user_store.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "sqlite/statement.hpp"
#include "sync_engine/pull.hpp"
#include "sync_engine/push.hpp"

#include <gtest/gtest.h>

#include "temporary_folder/temporary_folder.hpp"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

using namespace local_store;
using sync_engine::ChangeEntry;
using sync_engine::ChangesPage;

// Answers from the test's script; `during_request` runs while a request is
// "in flight", before its answer returns.
class ScriptedTransport final : public sync_engine::SyncTransport {
public:
    // Pages are served from the front. Each holds its changes, the cursor to store after it, and
    // whether more pages follow.
    std::vector<ChangesPage> pages;
    sync_engine::WriteAck write_ack;
    std::function<void()> during_request;
    // Filled before during_request runs, so the hook can tell from the size which request it is
    // in.
    std::vector<std::int64_t> asked_since;

    std::expected<sync_engine::WriteAck, std::string> put_object(std::string_view, std::string_view,
                                                                 const json::Value&) override
    {
        in_flight();
        return write_ack;
    }
    std::expected<sync_engine::DeleteAck, std::string> delete_object(std::string_view, std::string_view) override
    {
        in_flight();
        return sync_engine::DeleteAck{7};
    }
    std::expected<sync_engine::PageOutcome, std::string> fetch_changes(std::string_view, std::int64_t since,
                                                                       std::int64_t) override
    {
        asked_since.push_back(since);
        in_flight();
        // Once the script runs out, the answer is an empty last page with the cursor where the
        // caller already was, which ends the pull without moving it.
        if (pages.empty())
            return ChangesPage{{}, since, false};
        auto page = pages.front();
        pages.erase(pages.begin());
        return page;
    }

private:
    void in_flight()
    {
        if (during_request)
            during_request();
    }
};

// Runs the push and the pull on real store files under a temporary folder. Who is signed in is
// just an entry in the in-memory credential store, so a test can switch users in the middle of a
// request.
class RunStoreTest : public ::testing::Test {
protected:
    temporary_folder::TemporaryFolder temporary_{"zintra-run"};  // removed after the teardown

    void SetUp() override
    {
        folder_ = temporary_.path();
        credentials_ = std::make_shared<platform::credentials::MemoryCredentialStore>();
        // Needs the folder and the credentials set above. "ada" is signed in last, so each test
        // starts as her.
        context_ = std::make_unique<StoreContext>(folder_, credentials_);
        sign_in("ada");
    }

    void sign_in(const std::string& user) { ASSERT_TRUE(write_secret(*credentials_, backend_user_id_entry, user)); }
    void sign_out() { ASSERT_TRUE(delete_secret(*credentials_, backend_user_id_entry)); }

    // Opens the store of whoever is signed in at this moment. The helpers below open a new one on
    // each call, so the same read or count can look into another user's file after a switch.
    UserStore open()
    {
        auto store = UserStore::open(*context_);
        EXPECT_TRUE(store) << store.error();
        return std::move(*store);
    }

    // What the store of whoever is signed in now holds.
    std::optional<json::Value> read(const std::string& id)
    {
        auto store = open();
        auto object = get_object<JsonValuePolicy>(store, "tasks", id);
        EXPECT_TRUE(object) << object.error();
        return object ? *object : std::nullopt;
    }
    std::int64_t count(const std::string& sql)
    {
        auto store = open();
        auto statement = store.connection().prepare(sql);
        EXPECT_TRUE(statement) << statement.error();
        EXPECT_TRUE(*statement->step());
        return *statement->integer(0);
    }
    void save(const std::string& id, const json::Value& value)
    {
        auto store = open();
        ASSERT_TRUE(put_object<JsonValuePolicy>(store, "tasks", id, value, PushQueue::mark_dirty));
    }

    std::expected<void, std::string> pull()
    {
        auto store = open();
        return sync_engine::pull_changes(store, transport_, "tasks");
    }
    std::expected<void, std::string> push()
    {
        // Opened before the request goes out, so a switch made by during_request happens while the
        // run still holds the earlier user's store.
        auto store = open();
        sync_engine::NoopStaleAckHandler handler;
        return sync_engine::push_dirty_objects(store, transport_, "tasks", handler);
    }

    static ChangeEntry change(std::string id, std::int64_t seq, std::optional<json::Value> data)
    {
        // Read before data is moved into the entry. An entry without data is a deletion:
        // change("x", 11, std::nullopt) comes out as deleted.
        bool deleted = !data;
        return ChangeEntry{std::move(id), seq, deleted, std::move(data)};
    }

    std::filesystem::path folder_;
    std::shared_ptr<platform::credentials::MemoryCredentialStore> credentials_;
    std::unique_ptr<StoreContext> context_;
    ScriptedTransport transport_;
};

const json::Value secret_task = {{"id", "private"}, {"title", "ada's private task"}};

TEST_F(RunStoreTest, APageFetchedAcrossASignOutReachesNoStore)
{
    // A last page with one task at sequence 3 and cursor 40. The sign-out happens after the
    // request is made but before this page is returned.
    transport_.pages = {ChangesPage{{change("private", 3, secret_task)}, 40, false}};
    transport_.during_request = [this] { sign_out(); };
    auto pulled = pull();
    ASSERT_FALSE(pulled);
    EXPECT_EQ(pulled.error(), user_changed_text);

    EXPECT_EQ(read("private"), std::nullopt) << "the signed-out store must not get ada's task";
    sign_in("ada");
    EXPECT_EQ(read("private"), std::nullopt) << "a page of a stopped run is not applied";
    // A stored cursor of 40 would make ada's next pull start past sequence 3 and miss the task
    // that was not applied.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_meta WHERE key = 'sync_cursor:tasks'"), 0);
}

TEST_F(RunStoreTest, AnotherAccountsCursorAndRowsStayItsOwn)
{
    sign_in("bob");
    save("bobs", json::Value{{"id", "bobs"}});
    // This store stays open across the switches and is used again below to read bob's cursor.
    auto bob = open();
    ASSERT_TRUE(write_sync_cursor(bob, "tasks", 5));
    ASSERT_TRUE(write_needs_bootstrap(bob, "tasks", false));

    // Ada's full re-read is under way when bob signs in on this computer.
    sign_in("ada");
    auto ada = open();
    ASSERT_TRUE(write_needs_bootstrap(ada, "tasks", true));
    // The first page says more follow, which forces a second request, and bob signs in during that
    // one. The run has then already received a page under ada.
    transport_.pages = {ChangesPage{{change("private", 3, secret_task)}, 90, true}, ChangesPage{{}, 91, false}};
    transport_.during_request = [this] {
        if (transport_.asked_since.size() == 2)
            sign_in("bob");
    };
    auto pulled = sync_engine::pull_changes(ada, transport_, "tasks");
    ASSERT_FALSE(pulled);
    EXPECT_EQ(pulled.error(), user_changed_text);

    // Had ada's 90 or 91 been written here, bob's changes between 5 and that number would never be
    // asked for.
    EXPECT_EQ(*read_sync_cursor(bob, "tasks"), 5) << "bob's changes after 5 must still come";
    EXPECT_EQ(read("bobs"), (json::Value{{"id", "bobs"}})) << "the sweep ran on bob's file";
    EXPECT_EQ(read("private"), std::nullopt);
}

TEST_F(RunStoreTest, AWriteAcknowledgedAfterASwitchIsNotApplied)
{
    save("t1", json::Value{{"id", "t1"}});
    // Has both a sequence and a server copy, so without the switch it would replace the local
    // object and mark it clean.
    transport_.write_ack = sync_engine::WriteAck{9, false, json::Value{{"id", "t1"}, {"v", "server"}}, false};
    transport_.during_request = [this] { sign_in("bob"); };
    auto pushed = push();
    ASSERT_FALSE(pushed);
    EXPECT_EQ(pushed.error(), user_changed_text);
    // Counts in bob's file, as he is signed in now; ada's row is looked at after she signs in
    // again.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects"), 0) << "bob's file stays empty";
    sign_in("ada");
    EXPECT_EQ(count("SELECT dirty FROM sync_objects WHERE object_id = 't1'"), 1) << "still to be pushed";
}

TEST_F(RunStoreTest, APushWaitsForAPullOfTheSameCollection)
{
    save("t1", json::Value{{"id", "t1"}});
    std::vector<bool> others_could_sync;
    // Called once during the pull and once during the push. The lock belongs to a store path and a
    // collection, so a second store of the same user meets the same "tasks" lock, while "notes"
    // has its own.
    transport_.during_request = [&] {
        auto other = open();  // another run of the same user, as a second command would open it
        auto& lock = context_->locks->sync_of(other.path(), "tasks");
        bool free = lock.try_lock();
        // A lock that was obtained is given back at once, so that the probe itself does not block
        // the run.
        if (free)
            lock.unlock();
        others_could_sync.push_back(free);
        auto& notes = context_->locks->sync_of(other.path(), "notes");
        EXPECT_TRUE(notes.try_lock()) << "other collections go on";
        notes.unlock();
    };
    ASSERT_TRUE(pull());
    // An empty acknowledgement will do, as the test is about the lock held during the request. The
    // "t1" saved above is what gives the push something to send.
    transport_.write_ack = {};
    ASSERT_TRUE(push());
    EXPECT_EQ(others_could_sync, (std::vector<bool>{false, false}));
}

TEST_F(RunStoreTest, ChunkShapedIdsFromTheServerArePassedOver)
{
    // A chunked local object, clean at seq 2.
    json::Value big = {{"id", "big"}, {"body", std::string(1'700'000, 'b')}};
    transport_.pages = {ChangesPage{{change("big", 2, big)}, 10, false}};
    ASSERT_TRUE(pull());
    // The body is split over two rows beside the row of "big" itself. Their ids are the ones the
    // next page imitates.
    ASSERT_EQ(count("SELECT COUNT(*) FROM sync_objects WHERE object_id LIKE 'big:chunk:%'"), 2);

    // Tries to delete one chunk of "big", to overwrite the other, and to create a chunk of an
    // object that is not there. The ordinary "t1" comes last to show that the page is still worked
    // through to its end.
    transport_.pages = {ChangesPage{
        {change("big:chunk:000001", 11, std::nullopt), change("big:chunk:000000", 12, json::Value{{"id", "evil"}}),
         change("other:chunk:000003", 13, json::Value{{"id", "x"}}), change("t1", 14, json::Value{{"id", "t1"}})},
        20,
        false}};
    ASSERT_TRUE(pull());
    // The object is put together from its chunk rows, so losing or changing either one would show
    // here.
    EXPECT_EQ(read("big"), big);
    EXPECT_EQ(read("t1"), (json::Value{{"id", "t1"}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects WHERE object_id LIKE 'other%'"), 0);
    auto store = open();
    EXPECT_EQ(*read_sync_cursor(store, "tasks"), 20) << "the cursor moves past the page";
}

TEST_F(RunStoreTest, AChunkedServerCopyKeepsItsRowsRemoteVersions)
{
    json::Value big = {{"id", "big"}, {"body", std::string(1'700'000, 'b')}};
    save("big", big);
    {
        // The block closes this store before the push opens its own. The update has no WHERE
        // clause and so sets the version on the object's row and on both chunk rows.
        auto store = open();
        ASSERT_TRUE(store.connection().execute("UPDATE sync_objects SET remote_version = 6"));
    }
    transport_.write_ack = sync_engine::WriteAck{50, false, big, false};
    ASSERT_TRUE(push());
    // Three rows are the object and its two chunks. All must be clean and still at version 6 after
    // the acknowledged copy has been stored.
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects WHERE remote_version = 6 AND dirty = 0"), 3);
    EXPECT_EQ(count("SELECT server_seq FROM sync_objects WHERE object_id = 'big'"), 50);
    EXPECT_EQ(read("big"), big);
}

}  // namespace
