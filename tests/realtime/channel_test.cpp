/*
 * Drives a realtime channel against a fake socket server and checks the upgrade requests it sends,
 * the events it emits for notices, the marks it stores, and when it reconnects, waits or gives up
 * a socket. The fixture owns the server, session, recorder and store. The channel does its work on
 * the runtime's thread, so tests wait for a condition instead of reading results straight after a
 * send. To prove that something was dropped, they send a later marker notice and compare the
 * recorded payloads once it has arrived.
 */
#include "realtime/channel.hpp"

#include "backend_auth/backend.hpp"
#include "backend_auth/session.hpp"
#include "backend_auth/session_writer.hpp"
#include "fake_sockets/event_recorder.hpp"
#include "fake_sockets/fake_session.hpp"
#include "fake_sockets/fake_sockets.hpp"
#include "local_store/meta.hpp"
#include "local_store/secrets.hpp"
#include "local_store/user_store.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "realtime/notice.hpp"

#include <gtest/gtest.h>

#include "temporary_folder/temporary_folder.hpp"

#include <cstdlib>
#include <filesystem>

namespace {

using fake_sockets::EventRecorder;
using fake_sockets::FakeSession;
using fake_sockets::wait_for;

const std::string changed = "zintra://workspace-changed";
// The channel emits this payload after each successful connect, before any notice, so counting it
// counts connections.
const json::Value everything = {{"collection", "*"}, {"op", "upsert"}};

// Members are destroyed in reverse order of declaration, so the declaration order here is part of
// the shutdown order: the runtime goes first, the folder last.
class RealtimeChannelTest : public ::testing::Test {
protected:
    temporary_folder::TemporaryFolder temporary_{"zintra-realtime"};  // removed after the teardown

    // Credentials live in memory, so a run neither reads nor changes those of the machine.
    void SetUp() override
    {
        folder_ = temporary_.path();
        store_ = std::make_unique<local_store::StoreContext>(
            folder_, std::make_shared<platform::credentials::MemoryCredentialStore>());
    }
    // Stops the running task while the session, store and recorder it works with still exist.
    // Resetting is harmless in tests that never called start().
    void TearDown() override { runtime_.reset(); }

    // Whatever the first connection attempt depends on, such as accepted tokens or the signed-in
    // state, has to be set before this call, because the channel may connect at once.
    void start(realtime::ChannelTiming timing = fast())
    {
        runtime_ = std::make_unique<io_runtime::IoRuntime>(1);
        channel_ = std::make_shared<realtime::RealtimeChannel>(*runtime_, session_, *store_, events_, timing);
        channel_->start();
    }

    // The second and third values are the first back-off delay and its cap: the back-off test
    // passes 40 and 160 there and expects waits of 40, 80, 160, 160 and 160 ms.
    static realtime::ChannelTiming fast()
    {
        using std::chrono::milliseconds;
        return {milliseconds(20), milliseconds(20), milliseconds(200), milliseconds(30'000)};
    }

    // The event count is cumulative over the test, so a reconnect is awaited with n = 2. The count
    // alone would stay satisfied after a socket closed, hence the second condition that a
    // connection is open now.
    bool connected_times(std::size_t n)
    {
        return wait_for([&] { return events_.count(changed, everything) >= n && server_.open_connections() >= 1; });
    }

    std::filesystem::path folder_;
    std::unique_ptr<local_store::StoreContext> store_;

    // Opens the user store afresh and reads the stored mark. A store that does not open, or a mark
    // that cannot be read, counts as false.
    bool needs_bootstrap(std::string_view collection)
    {
        auto store = local_store::UserStore::open(*store_);
        return store && local_store::read_needs_bootstrap(*store, collection).value_or(false);
    }
    // Declared before session_, whose initializer already asks the server for its base URL.
    fake_sockets::FakeSocketServer server_;
    std::shared_ptr<FakeSession> session_ = std::make_shared<FakeSession>(server_.base_url());
    EventRecorder events_;
    std::shared_ptr<realtime::RealtimeChannel> channel_;
    std::unique_ptr<io_runtime::IoRuntime> runtime_;  // last: stops the task first
};

// Sends seven frames, of which four must become events. Together with the connect event that makes
// the five expected payloads.
TEST_F(RealtimeChannelTest, NoticesBecomeWorkspaceChangedEvents)
{
    start();
    ASSERT_TRUE(connected_times(1));
    auto upgrades = server_.upgrades();
    // Fatal on purpose: the next lines index into the list.
    ASSERT_EQ(upgrades.size(), 1u);
    EXPECT_EQ(upgrades[0].target, "/v1/realtime/ws");
    EXPECT_EQ(upgrades[0].authorization, "Bearer token-1");

    // Unreadable text is dropped without closing the socket; a reconnect would put a second
    // connect event into the list.
    server_.send_text("not json");
    // The origin equals the session's own client id, so this is an echo of a change made here and
    // yields no event.
    server_.send_text(R"({"collection":"tasks","op":"upsert","objectId":"mine","origin":"own-client"})");
    // Only collection, objectId and op reach the event; origin and seq are left out.
    server_.send_text(R"({"collection":"tasks","op":"upsert","objectId":"t1","origin":"other","seq":7})");
    server_.send_text(R"({"collection":"notes","op":"reset"})");
    server_.send_text(R"({"collection":"*","op":"reset"})");
    // Notices count only as text frames; the same kind of JSON in a binary frame is ignored.
    server_.send_binary(R"({"collection":"binary","op":"upsert"})");
    server_.send_text(R"({"collection":"last","op":"upsert"})");

    json::Value last = {{"collection", "last"}, {"op", "upsert"}};
    // The marker was sent last on the same socket, so once its event is there the earlier frames
    // have been handled.
    ASSERT_TRUE(wait_for([&] { return events_.count(changed, last) == 1; }));
    std::vector<json::Value> expected = {
        everything,
        {{"collection", "tasks"}, {"objectId", "t1"}, {"op", "upsert"}},
        {{"collection", "notes"}, {"op", "reset"}},
        {{"collection", "*"}, {"op", "reset"}},
        last,
    };
    EXPECT_EQ(events_.payloads(changed), expected);
    // A reset marks the named collection for a new bootstrap. The wildcard reset is passed on as
    // an event but leaves no mark under "*".
    EXPECT_TRUE(needs_bootstrap("notes"));
    EXPECT_FALSE(needs_bootstrap("*"));
}

// Dropping an echo concerns the event only: the reset must still be recorded in the store.
TEST_F(RealtimeChannelTest, AnEchoOfAnOwnResetStoresTheMarkWithoutAnEvent)
{
    start();
    ASSERT_TRUE(connected_times(1));
    server_.send_text(R"({"collection":"habits","op":"reset","origin":"own-client"})");
    server_.send_text(R"({"collection":"done","op":"x"})");
    // Two payloads are the connect event and the marker. Had the echo produced an event, it would
    // sit at index 1 in place of the marker.
    ASSERT_TRUE(wait_for([&] { return events_.payloads(changed).size() == 2; }));
    EXPECT_EQ(events_.payloads(changed)[1], (json::Value{{"collection", "done"}, {"op", "x"}}));
    EXPECT_TRUE(needs_bootstrap("habits"));
}

TEST_F(RealtimeChannelTest, PingsAreAnsweredWithTheSamePayload)
{
    start();
    ASSERT_TRUE(connected_times(1));
    server_.send_ping("are-you-there");
    // Comparing the whole list also demands that there is exactly one pong.
    EXPECT_TRUE(wait_for([&] { return server_.pongs() == std::vector<std::string>{"are-you-there"}; }));
}

TEST_F(RealtimeChannelTest, ReconnectsAfterTheBackendRestarts)
{
    start();
    ASSERT_TRUE(connected_times(1));
    // The session received its base URL once, at construction, so the channel can only come back
    // if the server returns on the same address.
    server_.stop();
    server_.start();
    ASSERT_TRUE(connected_times(2)) << "the channel did not come back";
    EXPECT_EQ(server_.accepted_upgrades(), 2u);

    // Shows that the new socket is really being read, not merely open.
    server_.send_text(R"({"collection":"tasks","op":"delete","objectId":"t9"})");
    EXPECT_TRUE(wait_for([&] {
        return events_.count(changed, {{"collection", "tasks"}, {"objectId", "t9"}, {"op", "delete"}}) == 1;
    }));
}

// Here the server stays up and only drops the socket, so the next attempt can succeed at once.
TEST_F(RealtimeChannelTest, ReconnectsWhenTheServerClosesTheSocket)
{
    start();
    ASSERT_TRUE(connected_times(1));
    server_.close_connections();
    EXPECT_TRUE(connected_times(2));
}

TEST_F(RealtimeChannelTest, ARefusedUpgradeRenewsTheTokenOnce)
{
    // The first handshake carries token-1 and is refused; the renewal yields token-2, which the
    // second handshake carries. That makes two upgrades and one renewal.
    server_.accept_tokens({"token-2"});
    start();
    ASSERT_TRUE(connected_times(1));
    EXPECT_EQ(session_->renewals, 1);
    auto upgrades = server_.upgrades();
    ASSERT_EQ(upgrades.size(), 2u);
    EXPECT_FALSE(upgrades[0].accepted);
    EXPECT_EQ(upgrades[1].authorization, "Bearer token-2");
}

TEST_F(RealtimeChannelTest, ASecondRefusalBacksOffAndTriesAgainLater)
{
    // Neither of the session's tokens is token-3, so no handshake can succeed, renewed or not.
    server_.accept_tokens({"token-3"});
    session_->set_tokens("token-1", "token-2");
    start();
    // Four upgrades are two full passes of two handshakes each, which is why at least two renewals
    // must have happened by then.
    ASSERT_TRUE(wait_for([&] { return server_.upgrades().size() >= 4; }));
    // Each pass: one refusal, one renewal, one more refusal; never a third handshake in a pass.
    EXPECT_GE(session_->renewals, 2);
    EXPECT_EQ(server_.accepted_upgrades(), 0u);
    EXPECT_TRUE(events_.payloads(changed).empty());
}

TEST_F(RealtimeChannelTest, WaitsForASignInBeforeConnecting)
{
    session_->set_signed_in(false);
    start();
    // Several sign-in polls pass without any attempt.
    auto quiet_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    // A wait that is expected to run out: it returns false only if no upgrade was seen during the
    // whole quiet period.
    EXPECT_FALSE(wait_for(
        [&] { return !server_.upgrades().empty(); },
        std::chrono::duration_cast<std::chrono::milliseconds>(quiet_until - std::chrono::steady_clock::now())));
    // The running channel has to notice the sign-in by itself; start() is not called again.
    session_->set_signed_in(true);
    EXPECT_TRUE(connected_times(1));
}

}  // namespace

namespace {

// Uses the real backend session in place of the fake one. The fixture's start() is not called, so
// its own channel and runtime stay empty.
TEST_F(RealtimeChannelTest, RunsOnTheSignedInBackendSession)
{
    auto credentials = std::make_shared<platform::credentials::MemoryCredentialStore>();
    ASSERT_TRUE(local_store::write_secret(*credentials, local_store::backend_user_id_entry, "alice"));
    ASSERT_TRUE(local_store::write_secret(*credentials, local_store::backend_access_token_entry, "stored-access"));
    ASSERT_TRUE(local_store::write_secret(*credentials, local_store::backend_refresh_token_entry, "stored-refresh"));
    auto config = backend_auth::default_backend_config();
    // The extra slash checks that a base URL ending in one still leads to the right socket path.
    config.default_base_url = server_.base_url() + "/";
    backend_auth::Backend backend(credentials, {}, config);
    local_store::StoreContext store(folder_, credentials);
    io_runtime::IoRuntime runtime(1);  // stops the channel before the backend goes
    realtime::RealtimeChannel channel(runtime, std::make_shared<realtime::BackendSessionAccess>(backend), store,
                                      events_, fast());
    channel.start();

    ASSERT_TRUE(connected_times(1));
    EXPECT_EQ(server_.upgrades().at(0).authorization, "Bearer stored-access");
    // The backend's own client id as origin makes this an echo, so only the notice after it may
    // produce an event.
    server_.send_text(json::Value{{"collection", "tasks"}, {"op", "upsert"}, {"origin", backend.client_id()}}.dump());
    server_.send_text(R"({"collection":"after","op":"upsert"})");
    ASSERT_TRUE(wait_for([&] { return events_.payloads(changed).size() == 2; }));
    EXPECT_EQ(events_.payloads(changed)[1], (json::Value{{"collection", "after"}, {"op", "upsert"}}));
}

TEST_F(RealtimeChannelTest, ASignOutOrASignInAsSomebodyElseEndsTheConnection)
{
    auto credentials = std::make_shared<platform::credentials::MemoryCredentialStore>();
    for (auto [entry, value] : {std::pair{local_store::backend_user_id_entry, "alice"},
                                {local_store::backend_access_token_entry, "alice-access"},
                                {local_store::backend_refresh_token_entry, "alice-refresh"}})
        ASSERT_TRUE(local_store::write_secret(*credentials, entry, value));
    auto config = backend_auth::default_backend_config();
    config.default_base_url = server_.base_url();
    backend_auth::Backend backend(credentials, {}, config);
    local_store::StoreContext store(folder_, credentials);
    io_runtime::IoRuntime runtime(1);
    auto channel = std::make_shared<realtime::RealtimeChannel>(
        runtime, std::make_shared<realtime::BackendSessionAccess>(backend), store, events_, fast());
    // Without this registration an idle socket would not learn of the change: the test sends no
    // notice that could reveal it.
    channel->end_connection_on_user_change(backend.user_caches());
    channel->start();
    ASSERT_TRUE(connected_times(1));

    records::BackendAuthResponse bob;
    bob.user.id = "bob";
    bob.accessToken = "bob-access";
    bob.refreshToken = "bob-refresh";
    ASSERT_TRUE(backend_auth::store_new_session(backend, bob));
    // Two accepted upgrades alone would also hold if Bob's socket had merely joined Alice's; one
    // open connection shows that hers was closed.
    ASSERT_TRUE(wait_for([&] { return server_.accepted_upgrades() == 2 && server_.open_connections() == 1; }))
        << "Alice's connection outlived her session";
    EXPECT_EQ(server_.upgrades().back().authorization, "Bearer bob-access");

    ASSERT_TRUE(backend_auth::clear_backend_session(backend));
    EXPECT_TRUE(wait_for([&] { return server_.open_connections() == 0; }));
    // The count is still two, so the closed socket was not replaced after the sign-out.
    EXPECT_EQ(server_.accepted_upgrades(), 2u);
}

// A socket's session is one user's: its token is read with its user, and its
// renewal is refused once another user signed in, leaving their session alone.
TEST(BackendSessionAccess, ASocketSessionCarriesOneUsersTokenAndRenewsOnlyForThem)
{
    auto credentials = std::make_shared<platform::credentials::MemoryCredentialStore>();
    backend_auth::Backend backend(credentials);
    // A failed ASSERT in here leaves only the lambda, not the test that called it.
    auto sign_in_as = [&](const std::string& user) {
        records::BackendAuthResponse reply;
        reply.user.id = user;
        reply.accessToken = user + "-access";
        reply.refreshToken = user + "-refresh";
        ASSERT_TRUE(backend_auth::store_new_session(backend, reply));
    };
    realtime::BackendSessionAccess access(backend);
    EXPECT_FALSE(access.begin()) << "tokens of nobody open no socket";
    sign_in_as("alice");
    // This is a snapshot of user and token taken together; the later checks rely on it staying
    // Alice's while the stored session becomes Bob's.
    auto alice = access.begin();
    ASSERT_TRUE(alice) << alice.error();
    EXPECT_EQ(alice->user_id, "alice");
    EXPECT_EQ(alice->access_token, "alice-access");

    sign_in_as("bob");
    // The renewal is asked for with Alice's snapshot, whose user no longer matches the stored one,
    // so it fails.
    auto renewed = access.renew_rejected(*alice);
    EXPECT_EQ(renewed, std::unexpected(std::string(local_store::user_changed_text)));
    EXPECT_EQ(alice->access_token, "alice-access") << "Alice's socket took Bob's token";
    // The refused renewal must not have replaced or cleared the tokens Bob had just stored.
    EXPECT_EQ(*local_store::read_secret(*credentials, local_store::backend_access_token_entry), "bob-access");
    auto bob = access.begin();
    ASSERT_TRUE(bob) << bob.error();
    EXPECT_EQ(bob->user_id, "bob");
    EXPECT_EQ(bob->access_token, "bob-access");
}

// No user-change registration is made here, so the channel must find out from the arriving notice
// that its socket belongs to an earlier user.
TEST_F(RealtimeChannelTest, ANoticeArrivingAfterTheUserChangedTouchesNothingAndEndsTheConnection)
{
    // Both places must agree: the channel asks the session who is signed in, while the store goes
    // by the user id in the credentials.
    auto sign_in_as = [&](const std::string& user) {
        session_->set_user_id(user);
        ASSERT_TRUE(local_store::write_secret(*store_->credentials, local_store::backend_user_id_entry, user));
    };
    sign_in_as("alice");
    start();
    ASSERT_TRUE(connected_times(1));

    // Bob signs in while Alice's notices are still on their way.
    sign_in_as("bob");
    server_.send_text(R"({"collection":"notes","op":"reset"})");
    server_.send_text(R"({"collection":"tasks","op":"upsert","objectId":"alices"})");
    // Waiting for the second connection ensures that the next notice travels over Bob's socket and
    // not the one being ended.
    ASSERT_TRUE(connected_times(2));
    server_.send_text(R"({"collection":"habits","op":"reset"})");
    json::Value bobs = {{"collection", "habits"}, {"op", "reset"}};
    ASSERT_TRUE(wait_for([&] { return events_.count(changed, bobs) == 1; }));

    // The exact list shows that neither of Alice's notices became an event: two connects and Bob's
    // reset are all there is.
    EXPECT_EQ(events_.payloads(changed), (std::vector<json::Value>{everything, everything, bobs}));
    EXPECT_FALSE(needs_bootstrap("notes")) << "Alice's reset marked Bob's store";
    EXPECT_TRUE(needs_bootstrap("habits"));
}

}  // namespace

namespace {

// The waits between failed attempts double from the first delay up to the cap.
void expect_back_off(const std::vector<std::chrono::steady_clock::time_point>& attempts,
                     const std::vector<int>& nominal_ms)
{
    // Checking n waits takes n + 1 attempts, since each wait is the gap between two neighbours.
    ASSERT_GT(attempts.size(), nominal_ms.size());
    for (std::size_t i = 0; i < nominal_ms.size(); ++i) {
        auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(attempts[i + 1] - attempts[i]).count();
        EXPECT_GE(gap, nominal_ms[i]) << "wait " << i;
        // The allowance covers the failed attempt itself and a busy machine: a nominal 40 ms
        // passes from 40 up to 439.
        EXPECT_LT(gap, nominal_ms[i] + 400) << "wait " << i;
    }
}

TEST_F(RealtimeChannelTest, BacksOffWhileTheBackendIsUnreachable)
{
    using std::chrono::milliseconds;
    // Stopped before the channel starts, so that the very first attempt fails and the series
    // begins at the first delay.
    server_.stop();
    start({milliseconds(20), milliseconds(40), milliseconds(160), milliseconds(30'000)});
    // Six attempts give the five gaps compared below: 40 doubles to 80 and 160, and the cap holds
    // it there.
    ASSERT_TRUE(wait_for([&] { return session_->attempts().size() >= 6; }));
    expect_back_off(session_->attempts(), {40, 80, 160, 160, 160});
}

}  // namespace
