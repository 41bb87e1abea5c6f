// How the push applies each kind of acknowledgement, against a real store and
// a transport that answers as the test scripts it.
#include "device.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace {

// Hands out the queued answers in order, one for each request. A test must queue at least as many
// answers as the push sends requests, because front() on an empty deque is undefined.
class ScriptedTransport final : public sync_engine::SyncTransport {
public:
    std::deque<std::expected<sync_engine::WriteAck, std::string>> write_answers;
    std::deque<std::expected<sync_engine::DeleteAck, std::string>> delete_answers;
    std::vector<std::string> requests;

    std::expected<sync_engine::WriteAck, std::string> put_object(std::string_view, std::string_view id,
                                                                 const json::Value&) override
    {
        requests.push_back("PUT " + std::string(id));
        auto answer = write_answers.front();
        write_answers.pop_front();
        return answer;
    }
    std::expected<sync_engine::DeleteAck, std::string> delete_object(std::string_view, std::string_view id) override
    {
        requests.push_back("DELETE " + std::string(id));
        auto answer = delete_answers.front();
        delete_answers.pop_front();
        return answer;
    }
    // Answers with an error, so a pull run through this transport would fail rather than look like
    // an empty page.
    std::expected<sync_engine::PageOutcome, std::string> fetch_changes(std::string_view, std::int64_t,
                                                                       std::int64_t) override
    {
        return std::unexpected(std::string("not used"));
    }
};

// Notes each call before it answers, so calls that end in an error are recorded too.
class RecordingHandler final : public sync_engine::StaleAckHandler {
public:
    // True means the handler dealt with the stale write and the row is left alone, false lets the
    // push go on, and an error fails the object.
    std::expected<bool, std::string> answer = false;
    // Empties the optional that the push passed by reference, which leaves the push no server copy
    // to store.
    bool take_object = false;
    // Success unless a test sets an error, as a default-constructed expected<void> holds a value.
    std::expected<void, std::string> delete_answer;
    std::vector<std::string> calls;

    std::expected<bool, std::string> on_stale_write(local_store::UserStore&, std::string_view, std::string_view id,
                                                    std::optional<json::Value>& object) override
    {
        calls.push_back("stale " + std::string(id));
        if (take_object)
            object.reset();
        return answer;
    }
    std::expected<void, std::string> on_remote_delete(local_store::UserStore&, std::string_view,
                                                      std::string_view id) override
    {
        calls.push_back("deleted " + std::string(id));
        return delete_answer;
    }
};

class PushAckTest : public ::testing::Test {
protected:
    json::Value local{{"id", "t1"}, {"title", "local"}};
    json::Value server_copy{{"id", "t1"}, {"title", "server"}};

    // Uses the scripted transport and the recording handler; the device's own push would go to the
    // fake backend with a handler that does nothing.
    std::expected<void, std::string> push()
    {
        return sync_engine::push_dirty_objects(device_.store(), transport_, "tasks", handler_);
    }
    std::int64_t server_seq(const std::string& id)
    {
        return device_.count("SELECT server_seq FROM sync_objects WHERE collection = 'tasks' AND object_id = '" + id +
                             "'");
    }

    // The order of these members matters: device_ is built from server_ and an account added to
    // it, so the server must be constructed first and destroyed last.
    fake_backend::FakeBackend server_;
    sync_test::Device device_{server_, server_.add_account("a@example.com", "password")};
    ScriptedTransport transport_;
    RecordingHandler handler_;
};

using sync_engine::WriteAck;

TEST_F(PushAckTest, AnAckWithSeqAndObjectStoresTheServerCopyClean)
{
    device_.save("tasks", "t1", local);
    // The fields are the sequence number, the stale flag, the server's copy and the deleted flag.
    transport_.write_answers.push_back(WriteAck{12, false, server_copy, false});
    ASSERT_TRUE(push());
    EXPECT_EQ(device_.read("tasks", "t1"), server_copy);
    EXPECT_TRUE(device_.dirty("tasks").empty());
    EXPECT_EQ(server_seq("t1"), 12);
}

TEST_F(PushAckTest, AnAckLackingSeqOrObjectLeavesTheObjectQueued)
{
    device_.save("tasks", "t1", local);
    // In turn: nothing at all, a sequence without a copy, a copy without a sequence, and a stale
    // answer with neither. One save is enough for the four pushes, since the object stays dirty
    // after each.
    transport_.write_answers = {WriteAck{}, WriteAck{12, false, std::nullopt, false},
                                WriteAck{std::nullopt, false, server_copy, false},
                                WriteAck{std::nullopt, true, std::nullopt, false}};
    for (int pass = 0; pass < 4; ++pass) {
        ASSERT_TRUE(push());
        EXPECT_EQ(device_.dirty("tasks"), std::vector<std::string>{"t1"});
        EXPECT_EQ(device_.read("tasks", "t1"), local);
    }
    EXPECT_TRUE(handler_.calls.empty()) << "a stale ack without the server's copy reaches no handler";
}

TEST_F(PushAckTest, StaleAcksGoToTheHandlerFirst)
{
    device_.save("tasks", "t1", local);
    // Handled: the row stays as the handler left it.
    handler_.answer = true;
    // Because the handler claims this answer, the row stays dirty and the next push sends it again
    // without another save.
    transport_.write_answers.push_back(WriteAck{12, true, server_copy, false});
    ASSERT_TRUE(push());
    EXPECT_EQ(device_.read("tasks", "t1"), local);
    EXPECT_EQ(device_.dirty("tasks").size(), 1u);

    // Not handled, the copy taken: local content kept, sequence recorded, clean.
    handler_.answer = false;
    handler_.take_object = true;
    transport_.write_answers.push_back(WriteAck{13, true, server_copy, false});
    ASSERT_TRUE(push());
    EXPECT_EQ(device_.read("tasks", "t1"), local);
    EXPECT_TRUE(device_.dirty("tasks").empty());
    // The sequence moves to 13 although the local content stayed, so the row counts as in step
    // with the server.
    EXPECT_EQ(server_seq("t1"), 13);

    // Not handled, copy left: the server's copy is stored.
    device_.save("tasks", "t1", local);
    handler_.take_object = false;
    transport_.write_answers.push_back(WriteAck{14, true, server_copy, false});
    ASSERT_TRUE(push());
    EXPECT_EQ(device_.read("tasks", "t1"), server_copy);
    // One call for each of the three stale answers so far; which branch follows depends on what
    // the handler returns and whether it emptied the copy.
    EXPECT_EQ(handler_.calls, (std::vector<std::string>{"stale t1", "stale t1", "stale t1"}));

    // A failing handler fails the object and changes nothing.
    device_.save("tasks", "t1", local);
    handler_.answer = std::unexpected(std::string("conflict copy failed"));
    transport_.write_answers.push_back(WriteAck{15, true, server_copy, false});
    auto failed = push();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "conflict copy failed");
    // The row is still queued, so a later push can try again.
    EXPECT_EQ(device_.dirty("tasks").size(), 1u);
}

TEST_F(PushAckTest, AWriteAnsweredDeletedRemovesTheObjectAfterTheHandlerAgrees)
{
    device_.save("tasks", "t1", local);
    handler_.delete_answer = std::unexpected(std::string("keep it"));
    // Both the stale and the deleted flag are set here. The deleted flag takes precedence: the
    // calls checked at the end hold "deleted t1" and no "stale t1".
    transport_.write_answers.push_back(WriteAck{5, true, server_copy, true});
    EXPECT_FALSE(push());
    EXPECT_EQ(device_.read("tasks", "t1"), local);

    handler_.delete_answer = {};
    transport_.write_answers.push_back(WriteAck{5, true, server_copy, true});
    ASSERT_TRUE(push());
    // Neither table keeps a row, so no tombstone is left that a later push would send as a delete.
    EXPECT_EQ(device_.count("SELECT COUNT(*) FROM sync_objects WHERE collection = 'tasks'"), 0);
    EXPECT_EQ(device_.count("SELECT COUNT(*) FROM sync_outbox WHERE collection = 'tasks'"), 0);
    EXPECT_EQ(handler_.calls, (std::vector<std::string>{"deleted t1", "deleted t1"}));
}

TEST_F(PushAckTest, EveryObjectIsTriedAndTheFirstFailureReported)
{
    device_.save("tasks", "a", {{"id", "a"}});
    device_.save("tasks", "b", {{"id", "b"}});
    device_.remove("tasks", "c");
    // Two errors for "a" and "b", then a good answer for the delete of "c". The push carries on
    // after each failure, so "c" leaves the queue while "a" and "b" remain in it.
    transport_.write_answers = {std::unexpected(std::string("first failure")),
                                std::unexpected(std::string("second failure"))};
    transport_.delete_answers = {sync_engine::DeleteAck{7}};
    auto pushed = push();
    ASSERT_FALSE(pushed);
    EXPECT_EQ(pushed.error(), "first failure");
    EXPECT_EQ(transport_.requests, (std::vector<std::string>{"PUT a", "PUT b", "DELETE c"}));
    EXPECT_EQ(device_.dirty("tasks"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(PushAckTest, AnUnreadableDeleteAckKeepsTheTombstone)
{
    // "c" was never saved, yet its tombstone is dirty and is sent as a delete.
    device_.remove("tasks", "c");
    transport_.delete_answers = {std::unexpected(std::string("error decoding response body"))};
    EXPECT_FALSE(push());
    EXPECT_EQ(device_.dirty("tasks"), std::vector<std::string>{"c"});
    EXPECT_EQ(device_.read("tasks", "c"), std::nullopt);
}

TEST_F(PushAckTest, ADirtyRowWithoutAReadableObjectIsSkipped)
{
    // No answers are queued in this test, so it relies on the push sending no request at all.
    ASSERT_TRUE(push());  // nothing dirty: nothing sent
    device_.save("tasks", "t1", local);
    // Chunk rows that do not fit: the object reads as absent and is not sent.
    ASSERT_TRUE(device_.store().connection().execute(
        "UPDATE sync_objects SET chunk_metadata = '{\"total\":3}' WHERE collection = 'tasks' AND object_id = 't1'"));
    // Skipping is not a failure: the push succeeds, and the row stays dirty rather than being
    // marked as sent.
    ASSERT_TRUE(push());
    EXPECT_TRUE(transport_.requests.empty());
    EXPECT_EQ(device_.dirty("tasks"), std::vector<std::string>{"t1"});
}

}  // namespace
