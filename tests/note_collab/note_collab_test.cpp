/*
 * Checks live note collaboration, from the base64 frames and the socket address up to whole
 * sessions against a fake socket server. The commands act on a shared registry, which keeps a
 * session for each open note and reports to the page through "reset", "frame" and "closed" events.
 * Sessions work in the background, so the tests wait for an event or a server state before they
 * check it. Where nothing should happen, they wait a fixed time instead.
 */
#include "note_collab/commands.hpp"
#include "note_collab/registry.hpp"

#include "fake_sockets/event_recorder.hpp"
#include "fake_sockets/fake_session.hpp"
#include "fake_sockets/fake_sockets.hpp"

#include <gtest/gtest.h>

namespace {

using fake_sockets::wait_for;
using note_collab::CollabRegistry;

const std::string collab_event = "zintra://note-collab";

// Without `data` the key is left out altogether. That differs from an empty string, which stands
// for a frame of no bytes.
json::Value event(const std::string& note, const std::string& kind, std::optional<std::string> data = std::nullopt)
{
    json::Value payload{{"noteId", note}, {"kind", kind}};
    if (data)
        payload["data"] = *data;
    return payload;
}

TEST(CollabFrames, StandardBase64IsDecodedStrictly)
{
    EXPECT_EQ(note_collab::decode_frame("AQID"), std::string("\x01\x02\x03"));
    EXPECT_EQ(note_collab::decode_frame("AQI="), std::string("\x01\x02"));
    EXPECT_EQ(note_collab::decode_frame(""), std::string());
    // The four characters carry the values 62, 63 and 60 and one pad, which gives the bytes fb ff.
    // It covers the two characters in which the standard alphabet differs from the URL one.
    EXPECT_EQ(note_collab::decode_frame("+/8="), std::string("\xfb\xff"));
    // In turn: padding missing, leftover bits not zero (the J in "AQJ=" ends in 01), a space, a
    // line break, the URL alphabet, and padding where none belongs.
    for (const char* bad : {"AQI", "AQJ=", "AQ ID", "AQ\nID", "-_8=", "AQID="})
        EXPECT_FALSE(note_collab::decode_frame(bad)) << bad;
    EXPECT_EQ(note_collab::encode_frame(std::string("\x01\x02")), "AQI=");
    EXPECT_EQ(note_collab::encode_frame(""), "");
}

TEST(CollabSocketUrl, PutsTheNoteIdIntoOnePathSegment)
{
    // The scheme follows the base address, https to wss and http to ws, and the slash at the end
    // of the base is not doubled.
    EXPECT_EQ(note_collab::note_collab_socket_url("https://api.example.com/", "note-1_a"),
              "wss://api.example.com/v1/realtime/notes/note-1_a/collab");
    // A slash, question mark or space in the id is escaped, so it can neither add a path segment
    // nor start a query.
    EXPECT_EQ(note_collab::note_collab_socket_url("http://h:1", "a/b?c d"),
              "ws://h:1/v1/realtime/notes/a%2Fb%3Fc%20d/collab");
    // Dots normally need no escaping, but an id of ".." would otherwise read as a step up the
    // path.
    EXPECT_EQ(note_collab::note_collab_socket_url("http://h:1", ".."), "ws://h:1/v1/realtime/notes/%2E%2E/collab");
}

class NoteCollabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        using std::chrono::milliseconds;
        // Waits of 20 ms at first and 100 ms at most keep the reconnect tests short. The back-off
        // test below relies on these two numbers.
        registry_ = std::make_shared<CollabRegistry>(runtime_, session_, events_,
                                                     note_collab::CollabTiming{milliseconds(20), milliseconds(100)});
    }
    void TearDown() override
    {
        // The registry was built on the runtime, so it is let go before the runtime stops.
        registry_.reset();
        runtime_.stop();
    }

    command::State<CollabRegistry> state() { return {registry_}; }
    std::size_t count(const json::Value& payload) { return events_.count(collab_event, payload); }
    // `times` counts resets since the start of the test, not since the last call, so a test that
    // waits for a second connection passes 2. The reset alone is not enough: the session must also
    // be registered.
    bool connected(const std::string& note, std::size_t times = 1)
    {
        return wait_for([&] { return count(event(note, "reset")) >= times && registry_->has_session(note); });
    }

    io_runtime::IoRuntime runtime_{2};
    fake_sockets::FakeSocketServer server_;
    // Takes its address from `server_`, so it has to be declared after it.
    std::shared_ptr<fake_sockets::FakeSession> session_ =
        std::make_shared<fake_sockets::FakeSession>(server_.base_url());
    fake_sockets::EventRecorder events_;
    std::shared_ptr<CollabRegistry> registry_;
};

TEST_F(NoteCollabTest, FramesTravelBothWays)
{
    EXPECT_EQ(note_collab::note_collab_open(state(), "n1"), json::Value(nullptr));
    ASSERT_TRUE(connected("n1"));
    EXPECT_EQ(server_.upgrades().at(0).target, "/v1/realtime/notes/n1/collab");
    EXPECT_EQ(server_.upgrades().at(0).authorization, "Bearer token-1");

    EXPECT_EQ(note_collab::note_collab_send(state(), "n1", "AQID"), json::Value(nullptr));
    // Text that is not base64, and a frame for a note that is not open, are dropped while the
    // command still answers null. The empty frame is valid and is sent, so two of the four calls
    // reach the server.
    EXPECT_EQ(note_collab::note_collab_send(state(), "n1", "not base64!"), json::Value(nullptr));
    EXPECT_EQ(note_collab::note_collab_send(state(), "n1", ""), json::Value(nullptr));
    EXPECT_EQ(note_collab::note_collab_send(state(), "other", "AQID"), json::Value(nullptr));
    ASSERT_TRUE(wait_for([&] { return server_.received().size() == 2; }));
    auto received = server_.received();
    EXPECT_EQ(received[0].bytes, std::string("\x01\x02\x03"));
    EXPECT_TRUE(received[0].binary);
    EXPECT_EQ(received[1].bytes, "");

    // Text messages raise no event; only binary ones become frames.
    server_.send_text("ignored");
    server_.send_binary(std::string("\x01\x02", 2));
    server_.send_binary("");
    // Frames arrive in order, so once the last one is here the earlier ones are too and the full
    // list can be compared.
    ASSERT_TRUE(wait_for([&] { return count(event("n1", "frame", "")) == 1; }));
    std::vector<json::Value> expected = {event("n1", "reset"), event("n1", "frame", "AQI="), event("n1", "frame", "")};
    EXPECT_EQ(events_.payloads(collab_event), expected);
    // The page gets the keys in their declared order.
    EXPECT_EQ(events_.texts(collab_event), (std::vector<std::string>{R"({"noteId":"n1","kind":"reset"})",
                                                                     R"({"noteId":"n1","kind":"frame","data":"AQI="})",
                                                                     R"({"noteId":"n1","kind":"frame","data":""})"}));

    server_.send_ping("p");
    EXPECT_TRUE(wait_for([&] { return server_.pongs() == std::vector<std::string>{"p"}; }));
}

TEST_F(NoteCollabTest, OpeningTwiceStartsOneSessionAndClosingEndsIt)
{
    note_collab::note_collab_open(state(), "n1");
    note_collab::note_collab_open(state(), "n1");
    ASSERT_TRUE(connected("n1"));
    EXPECT_EQ(server_.accepted_upgrades(), 1u);

    EXPECT_EQ(note_collab::note_collab_close(state(), "n1"), json::Value(nullptr));
    ASSERT_TRUE(wait_for([&] { return count(event("n1", "closed")) == 1; }));
    EXPECT_FALSE(registry_->has_session("n1"));
    EXPECT_TRUE(wait_for([&] { return server_.open_connections() == 0; }));
    EXPECT_EQ(note_collab::note_collab_close(state(), "never-opened"), json::Value(nullptr));
    // Frames for a closed note go nowhere.
    note_collab::note_collab_send(state(), "n1", "AQID");
    EXPECT_EQ(server_.accepted_upgrades(), 1u);
}

TEST_F(NoteCollabTest, ASessionEndsWithTheUserItWasOpenedFor)
{
    backend_auth::UserCaches caches;
    // Ties the sessions to the user caches: from here on, clearing the caches closes them.
    registry_->close_all_on_user_change(caches);
    session_->set_user_id("alice");
    note_collab::note_collab_open(state(), "n1");
    note_collab::note_collab_open(state(), "n2");
    ASSERT_TRUE(connected("n1"));
    ASSERT_TRUE(connected("n2"));

    // Bob signs in: Alice's lost connection is not opened again with his token.
    session_->set_user_id("bob");
    session_->set_tokens("bob-token", "bob-token");
    // Drops only the connection of n1. The session of n2 stays up, so that its end can be put down
    // to the change of user and not to a lost connection.
    server_.close_connections("/v1/realtime/notes/n1/");
    ASSERT_TRUE(wait_for([&] { return count(event("n1", "closed")) == 1; }));
    // The change of user ends the other sessions at once.
    caches.clear_all();
    ASSERT_TRUE(wait_for([&] { return count(event("n2", "closed")) == 1 && server_.open_connections() == 0; }));
    EXPECT_FALSE(registry_->has_session("n2"));
    for (const auto& upgrade : server_.upgrades())
        EXPECT_NE(upgrade.authorization, "Bearer bob-token");

    // Bob's own session on the same note is his.
    note_collab::note_collab_open(state(), "n1");
    // Alice's connection already gave one reset for this note, so Bob's is the second.
    ASSERT_TRUE(connected("n1", 2));
    EXPECT_EQ(server_.upgrades().back().authorization, "Bearer bob-token");
}

TEST_F(NoteCollabTest, ALostConnectionIsOpenedAgainAtOnce)
{
    note_collab::note_collab_open(state(), "n1");
    ASSERT_TRUE(connected("n1"));
    server_.close_connections();
    ASSERT_TRUE(connected("n1", 2));
    EXPECT_EQ(server_.accepted_upgrades(), 2u);
}

TEST_F(NoteCollabTest, FramesSentWhileTheBackendIsDownGoOutInOrderLater)
{
    server_.stop();
    note_collab::note_collab_open(state(), "n1");
    for (const char* frame : {"AQ==", "Ag==", "Aw=="})
        note_collab::note_collab_send(state(), "n1", frame);
    // No connection exists yet, so the three frames must have been kept by the note's session
    // until the server is back.
    EXPECT_FALSE(registry_->has_session("n1"));
    server_.start();
    ASSERT_TRUE(connected("n1"));
    ASSERT_TRUE(wait_for([&] { return server_.received().size() == 3; }));
    auto received = server_.received();
    EXPECT_EQ(received[0].bytes, "\x01");
    EXPECT_EQ(received[1].bytes, "\x02");
    EXPECT_EQ(received[2].bytes, "\x03");
}

TEST_F(NoteCollabTest, CloseDuringTheBackOffEndsWithoutAnotherAttempt)
{
    server_.stop();
    note_collab::note_collab_open(state(), "n1");
    note_collab::note_collab_close(state(), "n1");
    ASSERT_TRUE(wait_for([&] { return count(event("n1", "closed")) == 1; }));
    server_.start();
    // Waits 200 ms, twice the longest back-off of 100 ms, so an attempt that was still pending
    // would show up.
    EXPECT_FALSE(wait_for([&] { return !server_.upgrades().empty(); }, std::chrono::milliseconds(200)));
}

TEST_F(NoteCollabTest, AReopenedNoteKeepsItsNewSessionWhileTheOldOneEnds)
{
    note_collab::note_collab_open(state(), "n1");
    ASSERT_TRUE(connected("n1"));
    note_collab::note_collab_close(state(), "n1");
    note_collab::note_collab_open(state(), "n1");
    // The old session's "closed" and the new one's "reset" may come in either order, so they are
    // counted, not compared as a sequence.
    ASSERT_TRUE(wait_for([&] { return count(event("n1", "closed")) == 1 && count(event("n1", "reset")) == 2; }));
    ASSERT_TRUE(wait_for([&] { return registry_->has_session("n1"); }));
    note_collab::note_collab_send(state(), "n1", "BA==");
    EXPECT_TRUE(wait_for([&] { return !server_.received().empty() && server_.received().back().bytes == "\x04"; }));
    // Both sessions have the same note id. When the old one ends, it must not take the new one's
    // entry out of the registry.
    EXPECT_TRUE(registry_->has_session("n1"));
}

TEST_F(NoteCollabTest, ARefusedUpgradeRenewsTheTokenOnce)
{
    // The session starts with token-1, which the server now refuses, so connecting takes exactly
    // one renewal.
    server_.accept_tokens({"token-2"});
    note_collab::note_collab_open(state(), "n1");
    ASSERT_TRUE(connected("n1"));
    EXPECT_EQ(session_->renewals, 1);
}

TEST_F(NoteCollabTest, BacksOffWhileTheBackendIsUnreachable)
{
    server_.stop();
    note_collab::note_collab_open(state(), "n1");
    // Five attempts are needed to measure four waits.
    ASSERT_TRUE(wait_for([&] { return session_->attempts().size() >= 5; }));
    auto attempts = session_->attempts();
    // Each wait doubles until it reaches the limit: 20, 40, 80, and then 100 where doubling would
    // give 160.
    const int nominal[] = {20, 40, 80, 100};
    for (std::size_t i = 0; i < 4; ++i) {
        auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(attempts[i + 1] - attempts[i]).count();
        // A wait may never be shorter than its nominal length. The 400 ms on top leave room for a
        // slow machine.
        EXPECT_GE(gap, nominal[i]) << "wait " << i;
        EXPECT_LT(gap, nominal[i] + 400) << "wait " << i;
    }
    note_collab::note_collab_close(state(), "n1");
    EXPECT_TRUE(wait_for([&] { return count(event("n1", "closed")) == 1; }));
}

TEST_F(NoteCollabTest, StoppingEndsEverySessionAndLaterCallsDoNothing)
{
    note_collab::note_collab_open(state(), "n1");
    ASSERT_TRUE(connected("n1"));
    registry_->stop();
    // Nothing reaches the event sink once stop() has returned, so the sink may go.
    auto events_at_stop = events_.payloads(collab_event).size();
    EXPECT_TRUE(wait_for([&] { return server_.open_connections() == 0; }));
    note_collab::note_collab_open(state(), "n2");
    note_collab::note_collab_send(state(), "n1", "AQID");
    note_collab::note_collab_close(state(), "n1");
    registry_->stop();
    // One upgrade was already accepted for n1, so any more would mean that the open after `stop()`
    // had started a session.
    EXPECT_FALSE(wait_for([&] { return server_.accepted_upgrades() > 1; }, std::chrono::milliseconds(200)));
    EXPECT_EQ(events_.payloads(collab_event).size(), events_at_stop);
}

TEST(NoteCollabCommands, AreListedForTheDispatcher)
{
    std::vector<std::string> names;
    for (const auto& entry : note_collab::commands())
        names.push_back(entry.name);
    // The order of the list is compared as well as the names.
    EXPECT_EQ(names, (std::vector<std::string>{"note_collab_open", "note_collab_send", "note_collab_close"}));
}

}  // namespace
