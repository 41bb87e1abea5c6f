// The relay's URL and frames.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "records/voice.hpp"
#include "voice/relay_url.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace {

using voice::build_voice_relay_url;
using voice::RelayQuery;

TEST(RelayUrl, SchemesSlashesAndQueryPairs)
{
    // Both trailing slashes go before the path is added, and https becomes wss.
    EXPECT_EQ(build_voice_relay_url("https://api.example.com//", {}), "wss://api.example.com/v1/ai/voice/ws");
    EXPECT_EQ(build_voice_relay_url("http://127.0.0.1:8080", {}), "ws://127.0.0.1:8080/v1/ai/voice/ws");
    // The scheme is matched in lower case, so this one passes through unchanged.
    EXPECT_EQ(build_voice_relay_url("HTTPS://api.example.com", {}), "HTTPS://api.example.com/v1/ai/voice/ws");
    // The fields are time zone, locale, voice and speed. Values are trimmed, and a blank one such
    // as the locale here leaves out its whole pair.
    RelayQuery query{"America/New_York", "  ", " alloy ", voice::speed_text(1.0)};
    EXPECT_EQ(build_voice_relay_url("https://a.b", query),
              "wss://a.b/v1/ai/voice/ws?tz=America%2FNew_York&voice=alloy&speed=1");
    // The value is escaped byte by byte: the space becomes %20 and é, two bytes in UTF-8, becomes
    // %C3%A9.
    EXPECT_EQ(build_voice_relay_url("https://a.b", {std::nullopt, "pt-br é", std::nullopt, "1.25"}),
              "wss://a.b/v1/ai/voice/ws?locale=pt-br%20%C3%A9&speed=1.25");
}

TEST(RelayUrl, SpeedTextAndTheLoopbackRuleForPlainAddresses)
{
    EXPECT_EQ(voice::speed_text(1.0), "1");
    EXPECT_EQ(voice::speed_text(0.25), "0.25");
    // A speed that is not finite has no text, so it would add no pair to the query.
    EXPECT_EQ(voice::speed_text(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
    EXPECT_EQ(voice::speed_text(std::numeric_limits<double>::infinity()), std::nullopt);

    EXPECT_TRUE(voice::check_relay_base("https://api.example.com"));
    // Plain http is accepted for the loopback host alone.
    EXPECT_TRUE(voice::check_relay_base("http://127.0.0.1:9000"));
    EXPECT_TRUE(voice::check_relay_base("http://localhost:9000"));
    EXPECT_FALSE(voice::check_relay_base("http://api.example.com")) << "tokens and voice never go in the clear";
}

TEST(RelayFrames, ClientFramesAreCompactWithKindFirst)
{
    using records::VoiceControlFrame;
    // An empty persona is still written, not left out.
    EXPECT_EQ(json::write_text(VoiceControlFrame(records::VoiceConfigFrame{""})), R"({"kind":"config","persona":""})");
    EXPECT_EQ(json::write_text(VoiceControlFrame(records::VoicePlaybackDoneFrame{"item-1", 1200})),
              R"({"kind":"playbackDone","itemId":"item-1","playedMs":1200})");
    EXPECT_EQ(json::write_text(VoiceControlFrame(records::VoiceStopFrame{})), R"({"kind":"stop"})");
}

TEST(RelayFrames, ServerFramesReadStrictlyWithUnknownKindsAndErrorKindsTolerated)
{
    using records::VoiceServerFrame;
    auto read = [](std::string_view text) { return json::read_text<VoiceServerFrame>(text); };

    // A null itemId reads the same as a missing one.
    auto audio = read(R"({"kind":"audio","data":"AAA=","itemId":null})");
    ASSERT_TRUE(audio);
    EXPECT_EQ(std::get<records::VoiceServerAudioFrame>(*audio).itemId, std::nullopt);
    // The kind is looked at first: an unknown one is accepted with whatever fields it brings, so a
    // newer relay does not break the client.
    EXPECT_TRUE(std::holds_alternative<records::VoiceUnknownFrame>(*read(R"({"kind":"partial","x":[1]})")));
    auto error = read(R"({"kind":"error","errorKind":"rateLimited"})");
    ASSERT_TRUE(error);
    EXPECT_EQ(std::get<records::VoiceErrorFrame>(*error).errorKind, records::VoiceRelayErrorKind::unknown);
    // White space after the frame is fine, while a second frame in the same text is refused below.
    EXPECT_TRUE(read("{\"kind\":\"done\"}\n"));

    // In order: a missing field, a role outside the known ones, two documents, a repeated key, and
    // a kind that is not a string.
    for (const char* bad :
         {R"({"kind":"transcript","role":"user","text":"hi"})",
          R"({"kind":"transcript","role":"system","text":"hi","final":true})", R"({"kind":"done"}{"kind":"done"})",
          R"({"kind":"ready","voice":"a","voice":"b","model":"m"})", R"({"kind":7})"})
        EXPECT_FALSE(read(bad)) << bad;
}

}  // namespace
