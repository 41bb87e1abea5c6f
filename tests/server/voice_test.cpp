/*
 * Checks how speech is found in raw PCM, and then whole voice conversations over the server's
 * WebSocket. The detector is fed made-up tones directly. The socket tests point the server's AI
 * settings at fake services in this process, open a socket, send the config frame, wait for the
 * ready frame, and only then send audio as Base64 in JSON. Frames are read one after another by
 * blocking calls, so every read uses up a frame and the order of reads in a test matters. The last
 * suite runs the same socket with a realtime provider, whose events the test sends itself.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "base64/base64.hpp"
#include "fake_provider/fake_provider.hpp"
#include "fake_provider/fake_realtime.hpp"
#include "refusing_port/refusing_port.hpp"
#include "server/ai/assistant.hpp"
#include "server/voice/pcm.hpp"
#include "server/voice/speech_detector.hpp"
#include "server_fixture.hpp"
#include "web_socket.hpp"

namespace server_tests {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using fake_provider::text_reply;
using fake_provider::tool_reply;
using http::Method;
using server_voice::SpeechDetector;
using server_voice::SpeechEvent;

// `ms` of PCM at 24 kHz: a 300 Hz tone of `amplitude`, or silence at 0.
std::string sound(int ms, double amplitude)
{
    // 24 samples a millisecond, two bytes each, make 48 bytes a millisecond: 40 ms are 960
    // samples, or 1920 bytes. The amplitude must stay within 16 bits, or the cast has no defined
    // value.
    std::string pcm;
    for (int i = 0; i < ms * 24; ++i) {
        const auto value = static_cast<std::int16_t>(amplitude * std::sin(2 * M_PI * 300 * i / 24000.0));
        // Low byte first, so the samples are little-endian on whatever machine runs the test.
        pcm.push_back(static_cast<char>(value & 0xff));
        pcm.push_back(static_cast<char>((value >> 8) & 0xff));
    }
    return pcm;
}
// An amplitude of 8000 has to count as loud; the murmur case below uses 200, which must not.
std::string speech(int ms) { return sound(ms, 8000); }
std::string quiet(int ms) { return sound(ms, 0); }

std::vector<SpeechEvent::Kind> kinds_of(const std::vector<SpeechEvent>& events)
{
    std::vector<SpeechEvent::Kind> kinds;
    for (const SpeechEvent& event : events)
        kinds.push_back(event.kind);
    return kinds;
}

TEST(SpeechDetector, SpeechStartsAfterATenthOfASecondLoudAndEndsAfterAPauseOrItsLongestLength)
{
    using Kind = SpeechEvent::Kind;
    // One stretch of audio and the events it must give, in order. The length is compared only for
    // an ended event, so cases without one leave it at 0.
    struct Case {
        std::string name;
        std::string audio;
        std::vector<Kind> kinds;
        std::size_t utterance_ms = 0;  // of the end, when there is one
    };
    // Worked through: with 400 ms of quiet first, the start is noticed 500 ms in, and the 300 ms
    // before that are kept, from 200 on. The remaining 400 ms of the word and 600 ms of pause
    // follow, 1300 in all. In the two-word case the 300 ms breath is too short to end anything.
    // The unbroken 31 s are cut at 30 s, and the last second starts a new utterance that never
    // ends.
    const std::vector<Case> cases = {
        {"silence", quiet(3000), {}},
        {"a murmur below the threshold", sound(2000, 200), {}},
        {"a click of 80 ms", quiet(200) + speech(80) + quiet(1000), {}},
        {"a word and a short pause", quiet(400) + speech(500) + quiet(500), {Kind::started}},
        // The 300 ms before the start are kept: 200 of quiet and the 100 ms that started it.
        {"a word and a pause", quiet(400) + speech(500) + quiet(600), {Kind::started, Kind::ended}, 200 + 500 + 600},
        {"two words with a breath between",
         speech(400) + quiet(300) + speech(400) + quiet(700),
         {Kind::started, Kind::ended},
         400 + 300 + 400 + 600},
        {"a speech without a pause", speech(31'000), {Kind::started, Kind::ended, Kind::started}, 30'000},
    };
    for (const Case& each : cases) {
        // However the audio is cut into pieces, it is heard the same.
        for (std::size_t piece : {std::size_t{7}, std::size_t{1920}, each.audio.size()}) {
            SCOPED_TRACE(each.name + ", pieces of " + std::to_string(piece));
            // A fresh detector for each cut, so nothing carries over. Pieces of 7 bytes split
            // samples in the middle, 1920 bytes are the 40 ms of a client's frame, and the last
            // size passes everything in one call.
            SpeechDetector detector;
            std::vector<SpeechEvent> events;
            // substr shortens the last piece to what is left, so the audio's length need not be a
            // multiple of the piece.
            for (std::size_t at = 0; at < each.audio.size(); at += piece)
                for (SpeechEvent& event : detector.hear(std::string_view(each.audio).substr(at, piece)))
                    events.push_back(std::move(event));
            EXPECT_EQ(kinds_of(events), each.kinds);
            for (const SpeechEvent& event : events) {
                if (event.kind == Kind::ended) {
                    EXPECT_EQ(server_voice::duration_ms(event.utterance.size()), each.utterance_ms);
                }
            }
        }
    }
}

// A conversation with the cascade: one fake provider serves transcription, the chat model and
// speech. The helpers cover the client's side: opening the socket, getting past the config,
// sending PCM, and collecting frames up to a kind.
class Voice : public ServerTest {
protected:
    // The settings go into config_ before the base set-up, so the server starts with them. A class
    // derived from this one follows the same order.
    void SetUp() override
    {
        config_.ai.base_url = provider_.base_url();
        config_.ai.transcription_base_url = provider_.base_url();
        config_.ai.speech_base_url = provider_.base_url();
        config_.ai.models = {server_ai::ModelSetting{"meta-llama/llama-3.1-8b", "llama3.1:8b", "Llama 3.1 8B", 131072}};
        config_.ai.default_model = "meta-llama/llama-3.1-8b";
        ServerTest::SetUp();
    }

    Opened open(const Account& account, const std::string& query = "")
    {
        return open_socket(io_, server_->port(), account.access, "/v1/ai/voice/ws" + query);
    }

    // The upgrade once the user's previous conversation has let go: its end reaches
    // the server a moment after the client saw the socket close.
    Opened open_when_free(const Account& account)
    {
        // Only 429 is tried again; any other status ends the wait, and the caller has to check it.
        // After a timeout the last refused attempt is returned, with the failure already recorded.
        Opened opened;
        wait_for("the previous conversation to let go", [&] {
            opened = open(account);
            return opened.status != 429u;
        });
        return opened;
    }

    // A socket past its config, having read the ready frame.
    std::unique_ptr<Socket> ready(const Account& account, const std::string& query = "", std::string persona = "")
    {
        // Returns null when the upgrade was refused, so callers assert the pointer before using
        // it. A wrong first frame is recorded as a failure, but the socket is still returned.
        Opened opened = open(account, query);
        EXPECT_EQ(opened.status, 101u) << opened.body;
        if (!opened.socket)
            return nullptr;
        send(*opened.socket, {{"kind", "config"}, {"persona", persona}});
        json::Value first = next(*opened.socket);
        EXPECT_EQ(first.value("kind", ""), "ready") << first.dump();
        // Kept for tests that compare the whole ready frame, which is already read off the socket
        // by then.
        last_ready_ = first;
        return std::move(opened.socket);
    }

    static void send(Socket& socket, const json::Value& frame)
    {
        // The text flag stays with the stream, so it is set for every frame; a test that sent a
        // binary one would otherwise leave it changed.
        socket.text(true);
        socket.write(asio::buffer(frame.dump()));
    }
    // The PCM as the program sends it: frames of 40 ms.
    static void say(Socket& socket, const std::string& pcm)
    {
        // 40 ms are 1920 bytes; the last frame may be shorter. Frames go out without pauses, so
        // seconds of audio arrive much faster than they would be spoken.
        const std::size_t chunk = 40 * server_voice::bytes_per_ms;
        for (std::size_t at = 0; at < pcm.size(); at += chunk)
            send(socket, {{"kind", "audio"},
                          {"data", base64::encode(std::string_view(pcm).substr(at, chunk), base64::standard_padded)}});
    }
    // The next frame; one of kind "closed" once the server has closed the socket.
    static json::Value next(Socket& socket)
    {
        beast::flat_buffer buffer;
        beast::error_code error;
        // Blocks until a message comes. Any read error counts as closed, not just a clean closing
        // handshake.
        socket.read(buffer, error);
        if (error)
            return closed;
        // With exceptions turned off, bad JSON gives a value that is no object. It fails the test
        // and becomes an "unreadable" frame, so callers can still ask for its fields.
        auto frame = json::Value::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
        EXPECT_TRUE(frame.is_object()) << beast::buffers_to_string(buffer.data());
        return frame.is_object() ? frame : json::Value{{"kind", "unreadable"}};
    }
    // Compares the whole object, so a frame with any further field is not taken for the closed
    // one.
    static bool is_closed(const json::Value& frame) { return frame == closed; }
    // Frames up to and with the first `kind`; the last is the closed one when the socket closed first.
    static std::vector<json::Value> until(Socket& socket, const std::string& kind)
    {
        // At least one frame is read, so the result is never empty and back() is always valid.
        // Asking for a kind that does not come, such as "never", reads everything up to the close.
        std::vector<json::Value> frames;
        do
            frames.push_back(next(socket));
        while (!is_closed(frames.back()) && frames.back().value("kind", "") != kind);
        return frames;
    }
    static std::vector<json::Value> of_kind(const std::vector<json::Value>& frames, const std::string& kind)
    {
        std::vector<json::Value> found;
        for (const json::Value& frame : frames)
            if (frame.value("kind", "") == kind)
                found.push_back(frame);
        return found;
    }
    static std::size_t pcm_bytes(const json::Value& audio)
    {
        // Data that is not Base64 fails the test and counts as zero bytes, so sums over frames can
        // go on.
        auto pcm = base64::decode(audio.value("data", ""), base64::standard_padded);
        EXPECT_TRUE(pcm);
        return pcm ? pcm->size() : 0;
    }

    // Waits until `check` holds, for what another thread of the server does next.
    static void wait_for(const std::string& what, const std::function<bool()>& check)
    {
        // Checks every 20 ms for up to 30 s, on the test's own thread. A timeout returns from this
        // function only: the test is marked failed, but its next lines still run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!check()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "waited too long for " << what;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // The change is applied to the settings as they stand, so what an earlier restart set stays
    // until it is set again. Accounts made before the restart can still be used after it.
    void restart_with(const std::function<void(server_ai::AiSettings&)>& change)
    {
        stop_server();
        change(config_.ai);
        start();
    }

    static inline const json::Value closed = {{"kind", "closed"}};
    fake_provider::FakeProvider provider_;
    asio::io_context io_;
    json::Value last_ready_;
};

TEST_P(Voice, AnUtteranceIsTranscribedAnsweredWithTheToolsAndSpokenBackInFramesOfATenthToAFifthOfASecond)
{
    // Replies are used in order: the first completion asks for the tool, the second, made with the
    // tool's result, is the answer to speak.
    provider_.script({tool_reply("tasks_list", json::Value::object()), text_reply({"You have ", "no open tasks."})});
    provider_.set_speech_length(std::chrono::milliseconds(1000));
    Account account = registered();
    auto socket = ready(account, "?tz=Europe%2FLisbon&locale=pt-BR&voice=marin&speed=1.25", "A calm librarian");
    ASSERT_TRUE(socket);
    EXPECT_EQ(last_ready_, (json::Value{{"kind", "ready"}, {"voice", "marin"}, {"model", "meta-llama/llama-3.1-8b"}}));

    // The start needs 100 ms of loud sound and the end 600 ms of quiet, so 700 ms of quiet surely
    // close the utterance.
    say(*socket, quiet(200) + speech(800) + quiet(700));
    auto frames = until(*socket, "done");
    ASSERT_EQ(frames.back().value("kind", ""), "done");
    std::vector<std::string> order;
    // Repeats in a row are folded into one, since the number of audio frames is not fixed: two
    // tool frames give one "tool", and a run of audio gives one "audio".
    for (const json::Value& frame : frames)
        if (order.empty() || order.back() != frame.value("kind", ""))
            order.push_back(frame.value("kind", ""));
    EXPECT_EQ(order, (std::vector<std::string>{"transcript", "tool", "transcript", "audio", "done"}));
    EXPECT_EQ(of_kind(frames, "transcript").front(),
              (json::Value{
                  {"kind", "transcript"}, {"role", "user"}, {"text", "Remind me to buy oat milk."}, {"final", true}}));
    EXPECT_EQ(
        of_kind(frames, "transcript").back(),
        (json::Value{
            {"kind", "transcript"}, {"role", "assistant"}, {"text", "You have no open tasks."}, {"final", true}}));
    const auto tools = of_kind(frames, "tool");
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_EQ(tools[0], (json::Value{{"kind", "tool"}, {"name", "tasks_list"}, {"status", "running"}}));
    EXPECT_EQ(tools[1], (json::Value{{"kind", "tool"}, {"name", "tasks_list"}, {"status", "done"}}));
    const auto audio = of_kind(frames, "audio");
    std::size_t total = 0;
    for (std::size_t i = 0; i < audio.size(); ++i) {
        // The two defaults differ on purpose: if the id were missing from every frame, "" would be
        // compared with "x" and fail.
        EXPECT_EQ(audio[i].value("itemId", ""), audio.front().value("itemId", "x"));
        const std::size_t bytes = pcm_bytes(audio[i]);
        EXPECT_LE(bytes, 200 * server_voice::bytes_per_ms);
        // Only the last frame may be shorter than 100 ms, as it carries what is left over.
        if (i + 1 < audio.size()) {
            EXPECT_GE(bytes, 100 * server_voice::bytes_per_ms);
        }
        total += bytes;
    }
    EXPECT_EQ(total, 1000 * server_voice::bytes_per_ms) << "the whole answer is spoken";

    // What the services were asked.
    std::vector<fake_provider::RecordedRequest> heard;
    for (const auto& request : provider_.requests())
        if (request.path == "/v1/audio/transcriptions")
            heard.push_back(request);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NE(heard[0].body.find("RIFF"), std::string::npos) << "the utterance goes as a WAV file";
    // The form field of the multipart upload: of the locale pt-BR only the language, pt, is passed
    // on.
    EXPECT_NE(heard[0].body.find("name=\"language\"\r\n\r\npt\r\n"), std::string::npos);
    const auto speeches = provider_.speeches();
    ASSERT_EQ(speeches.size(), 1u);
    EXPECT_EQ(speeches[0]["input"], "You have no open tasks.");
    EXPECT_EQ(speeches[0]["voice"], "marin");
    EXPECT_EQ(speeches[0]["response_format"], "pcm");
    EXPECT_EQ(speeches[0]["speed"], 1.25);
    const auto completions = provider_.completions();
    ASSERT_EQ(completions.size(), 2u) << "the tool's round and the answer's";
    // The persona and the time zone from the query must both reach the model through the system
    // message, next to the instruction for spoken answers.
    const std::string system = completions[0]["messages"][0]["content"];
    EXPECT_NE(system.find("read aloud"), std::string::npos);
    EXPECT_NE(system.find("A calm librarian"), std::string::npos);
    EXPECT_NE(system.find("Europe/Lisbon"), std::string::npos);
    EXPECT_EQ(completions[0]["messages"].back()["content"], "Remind me to buy oat milk.");

    send(*socket, {{"kind", "stop"}});
    EXPECT_TRUE(is_closed(next(*socket))) << "a stop ends the conversation";
}

TEST_P(Voice, SpeakingOverAnAnswerInterruptsItAndTheNextTurnRemembersOnlyWhatWasHeard)
{
    // The first answer is given 6 s of sound, long enough to be still on its way when the user
    // speaks again.
    provider_.script({text_reply({"One two three four five six seven eight nine ten."}), text_reply({"Yes."})});
    provider_.set_speech_length(std::chrono::milliseconds(6000));
    Account account = registered();
    auto socket = ready(account);
    ASSERT_TRUE(socket);
    say(*socket, speech(600) + quiet(700));
    // Stops at the first audio frame and leaves the others unread; they are counted below.
    auto before = until(*socket, "audio");
    ASSERT_EQ(before.back().value("kind", ""), "audio");
    const std::string item = before.back().value("itemId", "");

    // 300 ms of speech are enough to report a start, but without a pause the utterance stays open.
    // It ends only with the quiet sent further down.
    say(*socket, speech(300));
    auto interrupted = until(*socket, "speechStarted");
    ASSERT_EQ(interrupted.back(), (json::Value{{"kind", "speechStarted"}, {"itemId", item}}));
    // Adds the first audio frame to those that came before the interruption. The sum must stay
    // under the full 6 s, 288,000 bytes, or the answer was not cut short.
    std::size_t sent = pcm_bytes(before.back());
    for (const json::Value& frame : of_kind(interrupted, "audio"))
        sent += pcm_bytes(frame);
    // The interrupted answer still closes with a done frame, so a client waiting for one is not
    // left hanging.
    auto after = until(*socket, "done");
    ASSERT_EQ(after.back().value("kind", ""), "done");
    EXPECT_TRUE(of_kind(after, "audio").empty()) << "nothing of the item follows the interruption";
    EXPECT_LT(sent, 6000 * server_voice::bytes_per_ms);

    // A sixth of the answer was played when the user cut in.
    provider_.set_speech_length(std::chrono::milliseconds(300));
    // The report goes out before the quiet that ends the open utterance, so the server has it when
    // the next turn begins. 1000 of 6000 ms is a sixth: about 8 of the answer's 49 characters,
    // which reaches just past "One two".
    send(*socket, {{"kind", "playbackDone"}, {"itemId", item}, {"playedMs", 1000}});
    say(*socket, quiet(700));
    auto second = until(*socket, "done");
    ASSERT_EQ(second.back().value("kind", ""), "done");
    const auto completions = provider_.completions();
    ASSERT_EQ(completions.size(), 2u);
    const json::Value& messages = completions[1]["messages"];
    // At least the system message, the first question, the shortened answer and the new question.
    ASSERT_GE(messages.size(), 4u);
    EXPECT_EQ(messages[messages.size() - 2], (json::Value{{"role", "assistant"}, {"content", "One two…"}}));
    EXPECT_EQ(messages.back()["role"], "user");
}

TEST_P(Voice, OneConversationAtATimeForEachUser)
{
    Account first = registered();
    Account second = registered();
    auto running = ready(first);
    ASSERT_TRUE(running);
    // The refusal comes as a plain HTTP answer with a JSON body, in place of the upgrade.
    Opened again = open(first);
    EXPECT_EQ(again.status, 429u);
    EXPECT_EQ(json::Value::parse(again.body, nullptr, false)["error"]["message"],
              "Another voice session is already running.");
    EXPECT_TRUE(ready(second)) << "another user's conversation is theirs";

    send(*running, {{"kind", "stop"}});
    EXPECT_TRUE(is_closed(next(*running)));
    // A plain open could still meet the old conversation, which the server lets go only a little
    // after the client sees the close.
    EXPECT_EQ(open_when_free(first).status, 101u);
}

TEST_P(Voice, TheConversationEndsAtItsTimeLimitAndOnceTheMonthsVoiceSecondsAreSpent)
{
    // No audio is sent in this test, so it is the time the conversation is open that counts, not
    // the time spoken.
    restart_with([](server_ai::AiSettings& ai) { ai.voice_session_limit = std::chrono::milliseconds(1500); });
    Account account = registered();
    auto socket = ready(account);
    ASSERT_TRUE(socket);
    auto frames = until(*socket, "error");
    ASSERT_EQ(frames.back().value("errorKind", ""), "sessionExpired") << frames.back().dump();
    EXPECT_TRUE(is_closed(next(*socket))) << "the socket closes after it";

    // The limit is set back because the 1.5 s from before would otherwise still hold. That first
    // conversation was charged as 2 s, rounded up, which leaves 1 of the 3 for the next.
    restart_with([](server_ai::AiSettings& ai) {
        ai.voice_session_limit = std::chrono::minutes(30);
        ai.monthly_voice_seconds = 3;
    });
    socket = ready(account);
    ASSERT_TRUE(socket) << "2 of the 3 seconds were spent";
    frames = until(*socket, "error");
    ASSERT_EQ(frames.back().value("errorKind", ""), "budgetExceeded") << frames.back().dump();
    EXPECT_TRUE(is_closed(next(*socket)));

    // Spent time does not stop the upgrade. The status is still 101, and the refusal comes as the
    // first frame, before any config is sent, followed by the close.
    Opened spent = open_when_free(account);
    ASSERT_EQ(spent.status, 101u);
    const json::Value refusal = next(*spent.socket);
    EXPECT_EQ(refusal.value("errorKind", ""), "budgetExceeded") << refusal.dump();
    EXPECT_EQ(refusal.value("message", ""),
              "This month's voice time on this server is used up. It starts again next month.");
    EXPECT_TRUE(is_closed(next(*spent.socket)));
    EXPECT_TRUE(ready(registered())) << "another user's seconds are their own";
}

TEST_P(Voice, ASocketWithoutAValidSignInIsRefusedAndAServerWithoutSpeechSaysSo)
{
    Account account = registered();
    EXPECT_EQ(open(Account{}).status, 401u);
    Account forged;
    forged.access = "not-a-token";
    EXPECT_EQ(open(forged).status, 401u);
    // Even with a valid token, a GET that asks for no upgrade gets 426, Upgrade Required.
    Reply plain = call_as(account, Method::Get, "/v1/ai/voice/ws");
    EXPECT_EQ(plain.status, 426u);
    // The token itself is unchanged by the deletion, so this shows that the account is looked up
    // as well.
    Reply deleted =
        call_as(account, Method::Post, "/v1/auth/delete-account", json::Value{{"password", account.password}}.dump());
    ASSERT_EQ(deleted.status, 200u) << deleted.body;
    EXPECT_EQ(open(account).status, 401u) << "a deleted account's token opens nothing";

    // Without a speech service the socket still opens; the reason then comes in an error frame
    // that needs no config first.
    restart_with([](server_ai::AiSettings& ai) { ai.speech_base_url.clear(); });
    Opened opened = open(registered());
    ASSERT_EQ(opened.status, 101u);
    const json::Value said = next(*opened.socket);
    EXPECT_EQ(said.value("errorKind", ""), "upstreamError");
    EXPECT_EQ(said.value("message", ""), std::string(server_ai::not_configured_text));
    EXPECT_TRUE(is_closed(next(*opened.socket)));
}

TEST_P(Voice, FramesItCannotTakeAreWarnedAboutAndTheConversationGoesOn)
{
    Account account = registered();
    Opened opened = open(account);
    ASSERT_EQ(opened.status, 101u);
    Socket& socket = *opened.socket;
    // Takes exactly one frame. Each refused message must therefore give one warning and no more,
    // or the later checks would read the wrong frame.
    auto expect_warning = [&](const std::string& why) {
        const json::Value frame = next(socket);
        EXPECT_EQ(frame.value("kind", ""), "error") << why << ": " << frame.dump();
        EXPECT_EQ(frame.value("errorKind", ""), "badFrame") << why;
    };
    // 40 ms make exactly one audio frame, and so exactly one warning.
    say(socket, quiet(40));
    expect_warning("audio before the config");
    send(socket, {{"kind", "config"}, {"persona", ""}});
    EXPECT_EQ(next(socket).value("kind", ""), "ready");

    // The senders are only stored here and run one by one in the loop below, all on the same
    // conversation, so each also shows that the one before it did no lasting harm.
    const std::vector<std::pair<std::string, std::function<void()>>> refused = {
        {"a binary frame",
         [&] {
             socket.binary(true);
             socket.write(asio::buffer(std::string("\x01\x02")));
         }},
        {"text that is no JSON",
         [&] {
             socket.text(true);
             socket.write(asio::buffer(std::string("{\"kind\":")));
         }},
        {"an unknown kind",
         [&] {
             send(socket, {{"kind", "dance"}});
         }},
        {"audio without data",
         [&] {
             send(socket, {{"kind", "audio"}});
         }},
        {"audio that is not Base64",
         [&] {
             send(socket, {{"kind", "audio"}, {"data", "#not base64#"}});
         }},
        {"audio of more than a second",
         [&] {
             // Sent directly, because say would cut the 1100 ms into frames of 40 ms that are each
             // short enough.
             send(socket, {{"kind", "audio"}, {"data", base64::encode(quiet(1100), base64::standard_padded)}});
         }},
        {"a report with a negative length",
         [&] {
             send(socket, {{"kind", "playbackDone"}, {"itemId", "x"}, {"playedMs", -5}});
         }},
    };
    for (const auto& [name, sending] : refused) {
        sending();
        expect_warning(name);
    }
    // A full turn after all the refusals: 500 ms of speech start it and 700 ms of quiet end it.
    say(socket, speech(500) + quiet(700));
    auto frames = until(socket, "done");
    EXPECT_EQ(frames.back().value("kind", ""), "done") << "the conversation went on";

    // A message past the bound ends the connection rather than being read; the server may close
    // while the message is still being written, so the write itself may fail.
    socket.text(true);
    beast::error_code write_error;
    // The data is 307,200 letters, all of them valid Base64, so it is the size that is refused and
    // not the content. The overload with an error code keeps a failed write from throwing.
    socket.write(asio::buffer(json::Value{{"kind", "audio"}, {"data", std::string(300 * 1024, 'A')}}.dump()),
                 write_error);
    // Reads past any frames still waiting until the close shows up.
    EXPECT_TRUE(is_closed(until(socket, "never").back())) << write_error.message();
}

INSTANTIATE_TEST_SUITE_P(Stores, Voice, ::testing::ValuesIn(stores()));

// The same socket, with the provider's realtime socket configured beside the cascade's services.
class RealtimeVoice : public Voice {
protected:
    // The realtime settings are written first because Voice::SetUp adds the cascade's and then
    // starts the server.
    void SetUp() override
    {
        config_.ai.realtime_base_url = realtime_.base_url();
        config_.ai.realtime_model = "gpt-realtime";
        config_.ai.api_key = key;
        Voice::SetUp();
    }

    // The provider's events, once the conversation's session is set up.
    void wait_for_session(std::size_t sessions = 1)
    {
        // Counts all session.update events since the fake was made, across restarts too. A test
        // with several conversations must therefore ask for one more than it had before.
        wait_for("the session's settings", [&] { return realtime_.received("session.update").size() >= sessions; });
    }

    // Shared by the server's settings and the fake, which turns away any other key. The failure
    // test looks for a word that is part of it.
    static constexpr const char* key = "sk-realtime-secret";
    fake_provider::FakeRealtime realtime_{key};
};

TEST_P(RealtimeVoice, ASpokenTurnIsRelayedBothWaysThroughTheProvidersSocket)
{
    Account account = registered();
    auto socket = ready(account, "?voice=marin&locale=pt-BR&tz=Europe%2FLisbon", "A calm librarian");
    ASSERT_TRUE(socket);
    EXPECT_EQ(last_ready_, (json::Value{{"kind", "ready"}, {"voice", "marin"}, {"model", "gpt-realtime"}}));
    // The client's ready frame does not show that the settings have reached the provider, so wait
    // before looking at them.
    wait_for_session();
    EXPECT_EQ(realtime_.targets(), std::vector<std::string>{"/v1/realtime?model=gpt-realtime"});
    const json::Value session = realtime_.received().front();
    EXPECT_EQ(session.value("type", ""), "session.update") << "the session is set up before anything else";
    EXPECT_EQ(session["session"].value("voice", ""), "marin");
    EXPECT_EQ(session["session"]["input_audio_transcription"].value("language", ""), "pt");
    const std::string instructions = session["session"].value("instructions", "");
    EXPECT_NE(instructions.find("A calm librarian"), std::string::npos) << instructions;
    EXPECT_NE(instructions.find("Europe/Lisbon"), std::string::npos) << instructions;

    // 200 ms are 9600 bytes, which say sends as five frames.
    const std::string spoken = speech(200);
    say(*socket, spoken);
    std::string appended;
    wait_for("the audio at the provider", [&] {
        // Each check gets the whole list of events again, so the sum starts afresh. Data that does
        // not decode becomes "?", which spoils the comparison below instead of being skipped.
        appended.clear();
        for (const json::Value& event : realtime_.received("input_audio_buffer.append"))
            appended += base64::decode(event.value("audio", ""), base64::standard_padded).value_or("?");
        return appended.size() >= spoken.size();
    });
    EXPECT_EQ(appended, spoken) << "the microphone's audio reaches the provider whole and in order";

    const std::string answer = base64::encode(quiet(120), base64::standard_padded);
    // Six events give five frames: the committed one yields nothing for the client. A transcript
    // delta becomes a frame that is not final, the done event brings the whole text as final, and
    // the audio passes through with its Base64 unchanged.
    realtime_.send({
        {{"type", "input_audio_buffer.committed"}, {"item_id", "item_u1"}},
        {{"type", "conversation.item.input_audio_transcription.completed"}, {"transcript", "What is on today?"}},
        {{"type", "response.audio_transcript.delta"}, {"delta", "Nothing "}},
        {{"type", "response.audio.delta"}, {"item_id", "item_a1"}, {"delta", answer}},
        {{"type", "response.audio_transcript.done"}, {"transcript", "Nothing today."}},
        {{"type", "response.done"}, {"response", {{"status", "completed"}}}},
    });
    const std::vector<json::Value> expected = {
        {{"kind", "transcript"}, {"role", "user"}, {"text", "What is on today?"}, {"final", true}},
        {{"kind", "transcript"}, {"role", "assistant"}, {"text", "Nothing "}, {"final", false}},
        {{"kind", "audio"}, {"data", answer}, {"itemId", "item_a1"}},
        {{"kind", "transcript"}, {"role", "assistant"}, {"text", "Nothing today."}, {"final", true}},
        {{"kind", "done"}},
    };
    EXPECT_EQ(until(*socket, "done"), expected);
    EXPECT_TRUE(realtime_.received("error").empty());

    send(*socket, {{"kind", "stop"}});
    // Other frames may still come before the close, so read on to the end.
    EXPECT_TRUE(is_closed(until(*socket, "never").back()));
}

TEST_P(RealtimeVoice, SpeakingOverAnAnswerIsToldToTheClientAndWhatItPlayedCutsTheProvidersItem)
{
    Account account = registered();
    auto socket = ready(account);
    ASSERT_TRUE(socket);
    wait_for_session();
    // No audio has been relayed yet, so there is no item the client could stop playing.
    realtime_.send({{{"type", "input_audio_buffer.speech_started"}}});
    EXPECT_EQ(next(*socket), (json::Value{{"kind", "speechStarted"}})) << "before any answer, no item is named";

    const std::string answer = base64::encode(quiet(200), base64::standard_padded);
    // The audio names item_a7, and the interruption that follows must carry that id to the client.
    // The provider's own event does not mention it.
    realtime_.send({
        {{"type", "response.audio.delta"}, {"item_id", "item_a7"}, {"delta", answer}},
        {{"type", "input_audio_buffer.speech_started"}, {"audio_start_ms", 900}},
    });
    const auto frames = until(*socket, "speechStarted");
    EXPECT_EQ(frames.back(), (json::Value{{"kind", "speechStarted"}, {"itemId", "item_a7"}}));

    // The client got 200 ms and reports having played 140; that number must arrive unchanged as
    // audio_end_ms, for the same item.
    send(*socket, {{"kind", "playbackDone"}, {"itemId", "item_a7"}, {"playedMs", 140}});
    wait_for("the cut at the provider", [&] { return !realtime_.received("conversation.item.truncate").empty(); });
    EXPECT_EQ(realtime_.received("conversation.item.truncate").front(),
              (json::Value{{"type", "conversation.item.truncate"},
                           {"item_id", "item_a7"},
                           {"content_index", 0},
                           {"audio_end_ms", 140}}));
}

TEST_P(RealtimeVoice, AFailingProviderEndsTheConversationWithAnErrorThatNeverCarriesTheKey)
{
    refusing_port::RefusingPort refusing;
    // A way for the provider to fail: the settings to restart with, the events it then sends, if
    // any, and the error kind the client must see.
    struct Case {
        std::string name;
        std::function<void(server_ai::AiSettings&)> change;
        std::vector<json::Value> provider_says;  // once the session is set up
        std::string error_kind;
    };
    // Every case starts from these settings, since changes outlast a restart. Without that, the
    // wrong key of the third case would still be in use in the fourth and hide the time limit.
    const auto reachable = [this](server_ai::AiSettings& ai) {
        ai.realtime_base_url = realtime_.base_url();
        ai.api_key = key;
        ai.voice_session_limit = std::chrono::minutes(30);
    };
    const std::vector<Case> cases = {
        {"the provider reports an error",
         reachable,
         {{{"type", "error"},
           {"error", {{"type", "server_error"}, {"message", std::string("Something failed for key ") + key}}}}},
         "upstreamError"},
        {"the provider cannot be reached",
         [&](server_ai::AiSettings& ai) {
             reachable(ai);
             ai.realtime_base_url = refusing.base_url();
         },
         {},
         "upstreamError"},
        {"the provider refuses the key",
         [&](server_ai::AiSettings& ai) {
             reachable(ai);
             ai.api_key = "sk-wrong-secret";
         },
         {},
         "upstreamError"},
        {"the conversation reaches its time limit",
         [&](server_ai::AiSettings& ai) {
             reachable(ai);
             ai.voice_session_limit = std::chrono::milliseconds(1500);
         },
         {},
         "sessionExpired"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        restart_with(each.change);
        // Taken before the socket opens, so that waiting for one more means this conversation's
        // own session and not one from an earlier case.
        const std::size_t sessions = realtime_.received("session.update").size();
        Opened opened = open_when_free(registered());
        ASSERT_EQ(opened.status, 101u);
        // The socket may be closed already: the provider's failure does not wait for the config.
        beast::error_code ignored;
        opened.socket->text(true);
        // The write may fail on a closed socket; the error is dropped because the error frame read
        // below is what counts.
        opened.socket->write(asio::buffer(json::Value{{"kind", "config"}, {"persona", ""}}.dump()), ignored);
        // Only a case with events to send waits for the session. With an unreachable provider or a
        // refused key none would ever be set up, and the wait would run out.
        if (!each.provider_says.empty()) {
            wait_for_session(sessions + 1);
            realtime_.send(each.provider_says);
        }
        const auto frames = until(*opened.socket, "error");
        ASSERT_EQ(frames.back().value("kind", ""), "error") << frames.back().dump();
        EXPECT_EQ(frames.back().value("errorKind", ""), each.error_kind);
        // Both the right key and the wrong one contain this word, so one search covers either,
        // also where the provider's own message repeats the key.
        EXPECT_EQ(frames.back().dump().find("secret"), std::string::npos) << frames.back().dump();
        EXPECT_TRUE(is_closed(next(*opened.socket)));
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, RealtimeVoice, ::testing::ValuesIn(stores()));

}  // namespace
}  // namespace server_tests
