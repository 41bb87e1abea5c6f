// A voice conversation against the fake relay.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "backend_auth/user_caches.hpp"
#include "voice_fixture.hpp"

namespace {

using namespace voice_test;

// Adds nothing to VoiceFixture; the name groups the tests that talk to the fake relay.
class VoiceSession : public VoiceFixture { };

TEST_F(VoiceSession, AudioGoesOutAndTheRelaysAudioTranscriptsAndToolsComeInWhileThePhaseMoves)
{
    // The settings have to be in place before the conversation starts, because the URL and the
    // first frame are built from them.
    runtime->commit(*voice::normalise_voice_settings({"EN", "Control+Alt+Space", "Alloy", 1.25, "Be brief"}));
    converse();
    auto upgrade = relay.upgrades().front();
    EXPECT_TRUE(upgrade.target.starts_with("/v1/ai/voice/ws?")) << upgrade.target;
    // The time zone comes earlier in the query and depends on the machine, so just the rest is
    // compared.
    EXPECT_NE(upgrade.target.find("locale=en&voice=alloy&speed=1.25"), std::string::npos) << upgrade.target;
    EXPECT_EQ(upgrade.authorization, "Bearer token-1");
    EXPECT_EQ(sent_frames().front(), (json::Value{{"kind", "config"}, {"persona", "Be brief"}}));

    voice::push_voice_audio(app, "AAAA");
    ASSERT_TRUE(relay_got("audio"));
    EXPECT_EQ(sent_frames().back(), (json::Value{{"kind", "audio"}, {"data", "AAAA"}}));

    // A transcript from the user moves the phase to thinking even when it is not final.
    relay.send_text(R"({"kind":"transcript","role":"user","text":"hi","final":false})");
    ASSERT_TRUE(reaches("thinking"));
    // The phase is thinking already, so the tool is reported to the front end without a phase
    // change.
    relay.send_text(R"({"kind":"tool","name":"search","status":"running"})");
    relay.send_text(R"({"kind":"audio","data":"BBBB","itemId":"a1"})");
    ASSERT_TRUE(reaches("speaking"));
    relay.send_text(R"({"kind":"done"})");
    relay.send_text(R"({"kind":"transcript","role":"assistant","text":"hello","final":true})");
    // Frames are handled in the order sent, so once this second transcript has arrived, the done
    // before it has been handled too. That makes the phase check below meaningful without a sleep.
    ASSERT_TRUE(wait_for([&] { return events_named("zintra://voice-transcript").size() == 2; }));
    EXPECT_EQ(phase(), "speaking") << "the turn ends when the front end has played everything too";
    // This is the second half of the end of a turn: done came from the relay, and now the front
    // end says that its playback has run dry.
    voice::report_voice_playback(app, voice::PlaybackIdle{});
    ASSERT_TRUE(reaches("listening"));

    EXPECT_EQ(events_named("zintra://voice-audio").front(), (json::Value{{"itemId", "a1"}, {"data", "BBBB"}}));
    EXPECT_EQ(events_named("zintra://voice-tool").front(), (json::Value{{"name", "search"}, {"status", "running"}}));
    EXPECT_EQ(events_named("zintra://voice-transcript").front(),
              (json::Value{{"role", "user"}, {"text", "hi"}, {"final", false}}));
}

TEST_F(VoiceSession, InterruptedItemsAreFlushedAndTheirLaterAudioDropped)
{
    converse();
    // Audio without an itemId is filed under "unknown", so it can be flushed like a named item.
    relay.send_text(R"({"kind":"audio","data":"A1"})");
    relay.send_text(R"({"kind":"speechStarted"})");
    // Still "unknown", which has just been flushed, so this chunk is dropped. B1 has another id
    // and gets through.
    relay.send_text(R"({"kind":"audio","data":"A2"})");
    relay.send_text(R"({"kind":"audio","data":"B1","itemId":"b"})");
    // B1 was sent last. If A2 had not been dropped it would be the second event, and the
    // comparison of audio[1] would fail.
    ASSERT_TRUE(wait_for([&] { return events_named("zintra://voice-audio").size() == 2; }));
    auto audio = events_named("zintra://voice-audio");
    EXPECT_EQ(audio[0], (json::Value{{"itemId", "unknown"}, {"data", "A1"}}));
    EXPECT_EQ(audio[1], (json::Value{{"itemId", "b"}, {"data", "B1"}}));
    EXPECT_EQ(events_named("zintra://voice-flush").front(), (json::Value{{"itemId", "unknown"}}));

    voice::report_voice_playback(app, voice::PlaybackPlayed{"b", 480});
    ASSERT_TRUE(relay_got("playbackDone"));
    // The recorded frame is a json::Value again, whose dump sorts the keys; that is why itemId
    // stands before kind here.
    EXPECT_EQ(sent_frames().back().dump(), R"({"itemId":"b","kind":"playbackDone","playedMs":480})");
}

TEST_F(VoiceSession, StopSendsStopAndTheStatusGoesBackToIdle)
{
    converse();
    // Stopping is a request: the returned status still says running, and idle comes later, once
    // the task has sent its stop frame and ended.
    auto status = voice::stop_voice_session(app);
    EXPECT_TRUE(status.running) << "the slot empties when the task has ended";
    ASSERT_TRUE(reaches("idle"));
    EXPECT_TRUE(relay_got("stop"));
    EXPECT_FALSE(runtime->running());
    voice::push_voice_audio(app, "late");  // dropped without a word
}

TEST_F(VoiceSession, ASignOutOrAnotherSignInStopsTheConversation)
{
    backend_auth::UserCaches caches;
    // The runtime has to be tied to the caches before they are cleared, or it would not hear of
    // the change of user.
    runtime->stop_on_user_change(caches);
    converse();
    caches.clear_all();
    ASSERT_TRUE(reaches("idle"));
    EXPECT_TRUE(relay_got("stop"));
    EXPECT_FALSE(runtime->running());
}

TEST_F(VoiceSession, RelayErrorsEndTheSessionButARejectedFrameDoesNot)
{
    converse();
    // Neither a rejected frame nor a text that cannot be read ends the session. The audio sent
    // after them proves it, by moving the phase to speaking.
    relay.send_text(R"({"kind":"error","errorKind":"badFrame"})");
    relay.send_text("not json");
    relay.send_text(R"({"kind":"audio","data":"still here"})");
    ASSERT_TRUE(reaches("speaking"));
    // This error kind is fatal. The user sees a fixed sentence chosen by the kind, and the relay's
    // own text goes into detail.
    relay.send_text(R"({"kind":"error","errorKind":"budgetExceeded","message":"cap"})");
    ASSERT_TRUE(reaches("error"));
    auto status = runtime->status();
    EXPECT_EQ(status.message, "You have used up this month's AI budget.");
    EXPECT_EQ(status.detail, "cap");
    EXPECT_EQ(status.code, voice::VoiceErrorCode::budgetExceeded);
    EXPECT_FALSE(status.running);
}

TEST_F(VoiceSession, ARelayThatClosesMidSessionEndsItWithoutAnError)
{
    converse();
    relay.send_text(R"({"kind":"audio","data":"half an answer","itemId":"a"})");
    ASSERT_TRUE(reaches("speaking"));
    // The relay goes away after the session was ready and in the middle of an answer. This counts
    // as an ordinary end: the phase is idle and no detail is left.
    relay.close_connections();
    ASSERT_TRUE(reaches("idle"));
    EXPECT_EQ(runtime->status().detail, std::nullopt);
}

TEST_F(VoiceSession, RefusedConnectionsBecomeTheirMessages)
{
    struct Case {
        std::function<void()> arrange;
        std::string message;
        std::optional<std::string> detail;
    };
    // The four ways to fail are a relay that is busy (429), one that is unavailable (503), one
    // that accepts none of the session's tokens, and a token whose line break cannot stand in a
    // header. 429 has a message of its own; the others share one and differ in their detail.
    const Case cases[] = {
        {[&] { relay.refuse_upgrades(429); }, "Another voice session is already running.", std::nullopt},
        {[&] { relay.refuse_upgrades(503); }, "Voice is unavailable right now.",
         "voice socket upgrade failed with status 503 Service Unavailable"},
        {[&] { relay.accept_tokens({"never"}); }, "Voice is unavailable right now.", "unauthorized"},
        {[&] { session->set_tokens("bad\ntoken", "x"); }, "Voice is unavailable right now.",
         "failed to parse header value"},
    };
    for (const Case& c : cases) {
        c.arrange();
        // From the second case on, the phase is still error from the case before, so this also
        // shows that a new session may start from there.
        voice::start_voice_session(app);
        ASSERT_TRUE(reaches("error")) << c.message;
        EXPECT_EQ(runtime->status().message, c.message);
        EXPECT_EQ(runtime->status().detail, c.detail);
        // Puts the relay's token rule and the session's tokens back, so that one case does not
        // decide the next.
        relay.accept_tokens({});
        session->set_tokens("token-1", "token-2");
    }
    // The count runs over all four cases, so the 429, the 503 and the malformed token caused no
    // renewal at all.
    EXPECT_EQ(session->renewals, 1) << "one renewal after a 401, then no third attempt";
}

TEST_F(VoiceSession, ARelayThatNeverGetsReadyOrIsStoppedMeanwhile)
{
    // Started without converse(), and the test sends no ready frame, so the wait for it runs out.
    voice::start_voice_session(app);
    ASSERT_TRUE(reaches("error"));
    EXPECT_EQ(runtime->status().detail, "The voice relay accepted the connection but never became ready.");

    voice::start_voice_session(app);
    // Stopped once the session is past connecting, so it owes the relay a stop.
    ASSERT_TRUE(wait_for([&] {
        // The first session already sent one config frame, so the second one shows as a count of
        // 2.
        return std::ranges::count_if(sent_frames(), [](const auto& frame) { return frame["kind"] == "config"; }) == 2;
    }));
    // A rejected frame is tolerated while the session waits for ready as well, so the stop that
    // follows still ends in idle and not in error.
    relay.send_text(R"({"kind":"error","errorKind":"badFrame"})");
    voice::stop_voice_session(app);
    ASSERT_TRUE(reaches("idle"));
    ASSERT_TRUE(relay_got("stop"));
}

// A relay that takes the connection and never answers the upgrade.
class SilentListener {
public:
    // The port is left at zero, so the system picks a free one and getsockname reads it back.
    // Nothing calls accept: the kernel completes the connection from the backlog, so a client
    // connects and then waits for an answer that does not come.
    SilentListener()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
        listen(fd_, 4);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { close(fd_); }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    unsigned port_ = 0;
};

class VoiceSessionHanging : public VoiceFixture {
protected:
    // The session with the silent address has to be set before the base SetUp, which works with
    // the session it finds.
    void SetUp() override
    {
        session = std::make_shared<fake_sockets::FakeSession>(silent.base_url());
        VoiceFixture::SetUp();
    }
    // Built with the fixture, before SetUp runs, so its port is known when SetUp asks for the
    // address.
    SilentListener silent;
};

TEST_F(VoiceSessionHanging, AStopWhileConnectingEndsAtOnceWithoutAnError)
{
    auto first = voice::start_voice_session(app);
    EXPECT_TRUE(first.running);
    EXPECT_EQ(first.message, "Connecting...");
    // The equal status alone could hide a second attempt; the single status event below shows that
    // nothing was started again.
    EXPECT_EQ(voice::start_voice_session(app), first) << "a second start while one runs starts nothing";
    EXPECT_EQ(events_named("zintra://voice-capture-status").size(), 1u);
    std::this_thread::sleep_for(50ms);  // the attempt is under way
    voice::stop_voice_session(app);
    // The upgrade is never answered, so idle can be reached only if the stop breaks off the
    // attempt. No error code remains, because the user asked for this end.
    ASSERT_TRUE(reaches("idle"));
    EXPECT_EQ(runtime->status().code, std::nullopt);
}

}  // namespace
