/*
 * Checks the binary frames of live note editing byte by byte, then drives a running server over
 * web sockets to see how a note's room keeps, relays and forgets updates. The fixture registers an
 * owner with a note n1; joined opens a socket and gets past the room's opening question, after
 * which send, next and sync talk in frames. Frames arrive in order, so a test shows that something
 * was not relayed by sending a later frame and expecting that one next. The room tests run once
 * for each value of stores().
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <thread>

#include "server/collab/sync_frames.hpp"
#include "server_fixture.hpp"
#include "web_socket.hpp"

namespace server_tests {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using http::Method;
using server_collab::FrameKind;
using server_collab::read_frame;
using server_collab::write_frame;

// A literal with a zero byte needs its length given, since a plain C string would end there. The
// text is split after \x03 because a hex escape would otherwise take a, b and c as further digits.
TEST(SyncFrames, ReadAndWriteTheYProtocolsFraming)
{
    // sync, update, 3 bytes; awareness with a 300-byte payload (varuint 0xAC 0x02).
    EXPECT_EQ(write_frame(FrameKind::update, "abc"), std::string("\x00\x02\x03"
                                                                 "abc",
                                                                 6));
    // 300 is 0x12C: its low seven bits are 0x2C, written as 0xAC with the continuation bit, and
    // 300 >> 7 leaves 0x02.
    const std::string presence(300, 'p');
    EXPECT_EQ(write_frame(FrameKind::awareness, presence), std::string("\x01\xac\x02", 3) + presence);
    // The empty state vector is itself one zero byte, so the frame ends in length 1 and that byte.
    EXPECT_EQ(write_frame(FrameKind::step_1, server_collab::empty_state_vector), std::string("\x00\x00\x01\x00", 4));
    for (FrameKind kind : {FrameKind::step_1, FrameKind::step_2, FrameKind::update, FrameKind::awareness}) {
        auto frame = read_frame(write_frame(kind, presence));
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->kind, kind);
        EXPECT_EQ(frame->payload, presence);
    }
    // In order: no bytes, a sync tag without its step, an unknown step 3, an unknown outer tag 2,
    // a length of 5 with two bytes left, a length of 1 with a byte too many, and a number whose
    // continuation bit never clears. A frame must fill its message exactly.
    const std::string broken[] = {"",
                                  std::string("\x00", 1),
                                  std::string("\x00\x03\x00", 3),
                                  std::string("\x02\x00", 2),
                                  std::string("\x00\x02\x05"
                                              "ab",
                                              5),
                                  std::string("\x00\x02\x01"
                                              "ab",
                                              5),
                                  "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"};
    for (const std::string& bytes : broken)
        EXPECT_FALSE(read_frame(bytes)) << testing::PrintToString(bytes);
}

class Collab : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // A fatal assertion or a skip in the base SetUp returns only from that function, so it has
        // to be looked for here before the server is called.
        if (IsSkipped() || HasFatalFailure())
            return;
        owner_ = registered();
        put_note(owner_, "n1");
    }

    void put_note(const Account& who, const std::string& id)
    {
        Reply reply = call_as(who, Method::Put, "/v1/workspace/notes/" + id,
                              json::Value{{"id", id}, {"title", "Draft"}, {"createdAt", 1}, {"updatedAt", 1}}.dump());
        ASSERT_EQ(reply.status, 200u) << reply.body;
    }

    // Hands back the outcome unchecked, because refusals are tested too: either status 101 with a
    // socket, or an HTTP status with a body.
    Opened open(const Account& account, const std::string& note_id)
    {
        return open_socket(io_, server_->port(), account.access, "/v1/realtime/notes/" + note_id + "/collab");
    }
    // A joined member, past the room's first ask for its whole state.
    std::unique_ptr<Socket> joined(const Account& account, const std::string& note_id = "n1")
    {
        Opened opened = open(account, note_id);
        EXPECT_EQ(opened.status, 101u) << opened.body;
        // The expectation above does not stop the run, so a missing socket is caught before it is
        // read from.
        if (!opened.socket)
            return nullptr;
        // This question has to be taken off the socket here, or it would be the first frame that a
        // test's own expectation meets.
        auto first = next(*opened.socket);
        EXPECT_EQ(first.kind, FrameKind::step_1);
        EXPECT_EQ(first.payload, server_collab::empty_state_vector);
        // As a client with an empty document answers.
        send(*opened.socket, write_frame(FrameKind::step_2, server_collab::empty_update));
        // The socket is a member of a local, which a return does not move by itself, so the move
        // is spelled out.
        return std::move(opened.socket);
    }

    static void send(Socket& socket, const std::string& bytes)
    {
        // The mode stays with the socket, and one test switches it to text, so it is set again
        // before each write.
        socket.binary(true);
        socket.write(asio::buffer(bytes));
    }
    static server_collab::Frame next(Socket& socket)
    {
        beast::flat_buffer buffer;
        socket.read(buffer);
        EXPECT_TRUE(socket.got_binary());
        auto frame = read_frame(beast::buffers_to_string(buffer.data()));
        EXPECT_TRUE(frame);
        return frame.value_or(server_collab::Frame{FrameKind::awareness, "unreadable"});
    }
    // Asks for the room's state; answers the updates it holds, in order, up to the empty step 2.
    static std::vector<std::string> sync(Socket& socket)
    {
        send(socket, write_frame(FrameKind::step_1, server_collab::empty_state_vector));
        std::vector<std::string> updates;
        // Waiting presence must be read before sync is called: a frame of another kind fails the
        // expectation and still lands in the list.
        for (;;) {
            auto frame = next(socket);
            if (frame.kind == FrameKind::step_2) {
                EXPECT_EQ(frame.payload, server_collab::empty_update);
                return updates;
            }
            EXPECT_EQ(frame.kind, FrameKind::update);
            updates.push_back(frame.payload);
        }
    }
    // A frame that must reach the other side before the next one does.
    static void expect_next(Socket& socket, FrameKind kind, const std::string& payload)
    {
        auto frame = next(socket);
        EXPECT_EQ(frame.kind, kind);
        EXPECT_EQ(frame.payload, payload);
    }

    Account owner_;
    // Must outlive the sockets opened on it; those are locals of the test bodies, so they go
    // first.
    asio::io_context io_;
};

using Updates = std::vector<std::string>;

TEST_P(Collab, ANewcomerGetsTheRoomsUpdatesAndAnEmptyStep2AndEditsFlowBetweenMembers)
{
    auto first = joined(owner_);
    EXPECT_TRUE(sync(*first).empty()) << "a new room answers a lone client at once";
    send(*first, write_frame(FrameKind::update, "u1"));
    // A whole state answering the room's ask is kept and relayed as an update.
    send(*first, write_frame(FrameKind::step_2, "state-of-first"));
    send(*first, write_frame(FrameKind::awareness, "first is here"));

    Account other_device = owner_;
    // A second sign-in of the same account: members of a room are connections, so one person can
    // be two of them.
    adopt(other_device, call(Method::Post, "/v1/auth/login", sign_in_body(owner_.email, owner_.password)));
    auto second = joined(other_device);
    // Presence reaches a newcomer without being asked for, so it is read before sync.
    expect_next(*second, FrameKind::awareness, "first is here");
    EXPECT_EQ(sync(*second), (Updates{"u1", "state-of-first"}));

    send(*second, std::string("not a frame"));  // dropped, the socket stays
    second->text(true);
    second->write(asio::buffer(std::string("text means nothing")));
    send(*second, write_frame(FrameKind::update, "u2"));
    send(*second, write_frame(FrameKind::awareness, "second is here"));
    // The first member reads u2 next, so neither its own earlier frames nor the second's two bad
    // messages were sent to it.
    expect_next(*first, FrameKind::update, "u2");
    expect_next(*first, FrameKind::awareness, "second is here");
    // The newcomer's state answer, with nothing in it, is not relayed.
    send(*second, write_frame(FrameKind::step_2, server_collab::empty_update));
    send(*second, write_frame(FrameKind::update, "u3"));
    expect_next(*first, FrameKind::update, "u3");
}

TEST_P(Collab, OnlyTheOwnerAndEditorsJoinAndAnEditorMeetsTheOwnerInOneRoom)
{
    Account reader = registered();
    Opened stranger = open(reader, "n1");
    EXPECT_EQ(stranger.status, 403u);
    EXPECT_NE(stranger.body.find("Only the note's owner and the people it is shared with as editors can edit it live."),
              std::string::npos)
        << stranger.body;

    json::Value share =
        call_as(owner_, Method::Post, "/v1/shares",
                json::Value{{"collection", "notes"}, {"objectId", "n1"}, {"recipientEmail", reader.email}}.dump())
            .json();
    const std::string share_id = share["id"];
    // The role is lowered before the share is accepted, so the refusal below comes from the role
    // and not from a share still waiting for its answer.
    ASSERT_EQ(call_as(owner_, Method::Patch, "/v1/shares/" + share_id, R"({"role":"viewer"})").status, 200u);
    ASSERT_EQ(call_as(reader, Method::Post, "/v1/shares/" + share_id + "/respond", R"({"action":"accept"})").status,
              200u);
    EXPECT_EQ(open(reader, "n1").status, 403u) << "a viewer only reads the note";

    ASSERT_EQ(call_as(owner_, Method::Patch, "/v1/shares/" + share_id, R"({"role":"editor"})").status, 200u);
    auto owners = joined(owner_);
    auto editors = joined(reader);
    send(*owners, write_frame(FrameKind::update, "from the owner"));
    expect_next(*editors, FrameKind::update, "from the owner");
    // The reader's own note of the same id is another room.
    put_note(reader, "n2");
    // Only the reader has n2, so the room starts empty, and sharing n1 gives its owner no way into
    // it.
    auto own_room = joined(reader, "n2");
    EXPECT_TRUE(sync(*own_room).empty());
    EXPECT_EQ(open(owner_, "n2").status, 403u);
}

TEST_P(Collab, ARoomIsForgottenOnceItsLastMemberHasLeft)
{
    // The server is restarted so that it runs with a linger of zero; the account and note from
    // SetUp are used again afterwards.
    stop_server();
    config_.collab_linger = std::chrono::milliseconds(0);
    start();
    {
        auto member = joined(owner_);
        send(*member, write_frame(FrameKind::update, "typed before leaving"));
        EXPECT_TRUE(sync(*member).size() == 1u);
        EXPECT_EQ(server_->open_rooms(), 1u);
        member->close(websocket::close_code::normal);
    }
    // The server drops the member in its own time after the close, so the count is polled, with
    // 10,000 sleeps of at least 1 ms before giving up.
    for (int i = 0; i < 10'000 && server_->open_rooms() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(server_->open_rooms(), 0u);
    auto later = joined(owner_);
    EXPECT_TRUE(sync(*later).empty()) << "nothing kept past the room";
}

TEST_P(Collab, PastTheBoundAMembersWholeStateReplacesTheUpdatesItCovers)
{
    auto member = joined(owner_);
    EXPECT_TRUE(sync(*member).empty());
    const std::string megabyte(1u << 20, 'x');
    // Four updates of 1,048,577 bytes make 4,194,308, just four over 4 MiB; without the added
    // digit they would only reach it.
    for (int i = 0; i < 4; ++i)
        send(*member, write_frame(FrameKind::update, megabyte + std::to_string(i)));
    // Past 4 MiB the room asks the member that holds everything for its whole state.
    expect_next(*member, FrameKind::step_1, std::string(server_collab::empty_state_vector));
    // Sent after the room's question but before the answer, so the whole state must not replace
    // it: it stays, placed behind that state.
    send(*member, write_frame(FrameKind::update, "sent meanwhile"));
    send(*member, write_frame(FrameKind::step_2, "whole state"));
    const Updates expected{"whole state", "sent meanwhile"};
    // The member's own ask comes after its answer, so it sees the room as a newcomer will.
    const Updates kept = sync(*member);
    // Compared inside EXPECT_TRUE so that a failure prints the count and not megabytes of payload.
    EXPECT_TRUE(kept == expected) << kept.size() << " updates kept";
    auto newcomer = joined(owner_);
    EXPECT_TRUE(sync(*newcomer) == expected);
}

INSTANTIATE_TEST_SUITE_P(Stores, Collab, ::testing::ValuesIn(stores()));

}  // namespace
}  // namespace server_tests
