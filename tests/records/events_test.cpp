/*
 * Pins the JSON of event payloads, settings, window geometry and voice frames. Payloads are mostly
 * checked as written text, with unset optional members left out, and settings mostly as read from
 * partial input, with missing members filled from defaults. Round trips then use records with
 * their optional members set, which the sparse examples do not reach. The tests are independent of
 * one another.
 */
#include "records/events.hpp"

#include "record_test_support.hpp"
#include "records/dictation.hpp"
#include "records/mcp.hpp"
#include "records/queue.hpp"
#include "records/voice.hpp"
#include "records/window.hpp"

namespace records {
namespace {

using namespace records::testing;

TEST(EventRecordTest, PayloadsLeaveOutAbsentValues)
{
    // The event has no id here, and the key is left out rather than written as null.
    EXPECT_EQ(json::write_text(WorkspaceChangedEvent{.collection = "tasks", .op = "upsert"}),
              R"({"collection":"tasks","op":"upsert"})");
    EXPECT_EQ(json::write_text(TerminalEvent{.paneId = "p", .kind = TerminalEventKind::exit}),
              R"({"paneId":"p","kind":"exit"})");
    EXPECT_EQ(json::write_text(NoteCollabEvent{"n", NoteCollabKind::frame, "AAE="}),
              R"({"noteId":"n","kind":"frame","data":"AAE="})");
    // A default result already means `savedLocally`, so code that never sets a status reports a
    // local save.
    EXPECT_EQ(json::write_text(NoteSaveResult{}), R"({"status":"savedLocally"})");
    EXPECT_EQ(json::write_text(McpStatus{true, false, 7377, "u", "t"}),
              R"({"enabled":true,"running":false,"port":7377,"url":"u","token":"t"})");
    // `phase` and `locked` are written even at their default values; only absent optional members
    // disappear.
    EXPECT_EQ(json::write_text(DictationStateEvent{.message = "m"}),
              R"({"phase":"idle","locked":false,"message":"m"})");
    EXPECT_EQ(json::write_text(TranscriptionRequest{{"d", "wav"}}), R"({"inputAudio":{"data":"d","format":"wav"}})");
    EXPECT_EQ(json::write_text(PendingPush{"n1"}), R"({"id":"n1"})");
    expect_round_trip(WorkspaceChangedEvent{"notes", "n1", "delete"});
    expect_round_trip(TerminalEvent{"p", TerminalEventKind::activity, "d", 3, true});
    expect_round_trip(NoteSaveResult{NoteSaveStatus::conflict, "n1-conflict"});
    expect_round_trip(McpStatus{true, true, 1, "u", "t", "e"});
    expect_round_trip(DictationInsertEvent{7, "w", "text"});
    expect_round_trip(DictationStatus{DictationPhase::transcribing, true, true, false, "Control+Alt+KeyD", "m"});
    expect_round_trip(TranscriptionRequest{{"d", "wav"}, "en"});
}

TEST(SettingsRecordTest, DefaultsAndRanges)
{
    // Comparing with a default-constructed record ties the reader's defaults to the member
    // initialisers, so the two cannot drift apart.
    EXPECT_EQ(read_ok<McpConfig>("{}"), McpConfig{});
    EXPECT_EQ(McpConfig{}.port, 7377);
    // 65535 is the largest u16, so 65536 is the first port refused.
    EXPECT_EQ(read_error<McpConfig>(R"({"port": 65536})"), "invalid value: integer `65536`, expected u16");
    // An empty array is complete input here because the members all have defaults. `PendingDelete`
    // below refuses it, since its id is required.
    EXPECT_EQ(read_ok<VoiceSettings>("[]"), VoiceSettings{});
    // A floating point member accepts an integer token, although integer members refuse
    // `2.0`-style numbers.
    EXPECT_EQ(read_ok<VoiceSettings>(R"({"speed": 2})").speed, 2.0);
    EXPECT_EQ(VoiceSettings{}.shortcut, "Control+Alt+Space");
    EXPECT_EQ(read_error<VoiceSettings>(R"({"shortcut": null})"), "invalid type: null, expected a string");
    EXPECT_EQ(read_error<PendingDelete>("[]"), "invalid length 0, expected struct PendingDelete with 1 element");
    expect_round_trip(McpConfig{true, 9000});
    expect_round_trip(VoiceSettings{"en", "Control+Alt+V", "alloy", 1.25, "coach"});
    expect_round_trip(PendingDelete{"x"});
}

TEST(SettingsRecordTest, DictationSettingsAndWindowGeometry)
{
    EXPECT_EQ(read_ok<DictationSettings>("{}"), DictationSettings{});
    // Two elements fill the shortcut and the language; the insertion mode and the remaining flag
    // keep their defaults.
    EXPECT_EQ(read_ok<DictationSettings>(R"(["Control+Alt+KeyX", "de"])"),
              (DictationSettings{.shortcut = "Control+Alt+KeyX", .language = "de"}));
    expect_round_trip(DictationSettings{"Control+Alt+KeyX", "de", "keystrokes", false});
    EXPECT_EQ(read_ok<HitRect>(R"({"x": 1, "y": -2.5, "width": 300, "height": 40})"), (HitRect{1, -2.5, 300, 40}));
    // Coordinates have no defaults: null and a missing key are both refused, each with its own
    // message.
    expect_errors<HitRect>({
        {R"({"x": 1, "y": 1, "width": 1, "height": null})", "invalid type: null, expected f64"},
        {R"({"x": 1, "width": 1})", "missing field `y`"},
        {"5", "invalid type: integer `5`, expected struct HitRect"},
    });
    EXPECT_EQ(read_error<QuickGeometry>("[1, 2]"), "invalid length 2, expected struct QuickGeometry with 4 elements");
    // Whole values keep a `.0`, so a reader sees floating point numbers throughout.
    EXPECT_EQ(json::write_text(QuickGeometry{1320, 0, 640, 480.5}),
              R"({"x":1320.0,"y":0.0,"width":640.0,"height":480.5})");
    expect_round_trip(QuickGeometry{-10, 20, 640, 480});
}

TEST(VoiceFrameRecordTest, FramesAreTaggedByKind)
{
    // A stop frame has no members of its own, so the tag is the entire payload.
    EXPECT_EQ(json::write_text(VoiceControlFrame{VoiceStopFrame{}}), R"({"kind":"stop"})");
    // The tag comes first, and a `playedMs` of 0 is still written because the member is not
    // optional.
    EXPECT_EQ(json::write_text(VoiceControlFrame{VoicePlaybackDoneFrame{"i", 0}}),
              R"({"kind":"playbackDone","itemId":"i","playedMs":0})");
    expect_round_trip(VoiceControlFrame{VoiceConfigFrame{"p"}});
    // A default status is ready, not running and idle, and its unset members are left out.
    EXPECT_EQ(json::write_text(VoiceStatus{.message = "Ready", .shortcut = "Ctrl+Alt+Space"}),
              R"({"ready":true,"running":false,"phase":"idle","message":"Ready","shortcut":"Ctrl+Alt+Space"})");
    expect_round_trip(VoiceStatus{true, true, VoicePhase::error, "m", "d", VoiceErrorCode::tooManyRequests, "s"});
    expect_round_trip(
        VoiceCaptureStatusEvent{VoicePhase::speaking, "m", std::nullopt, VoiceErrorCode::connectionError});
    // Written by itself, this event carries no `kind`; the tag belongs to the frames held in
    // `VoiceControlFrame`.
    EXPECT_EQ(json::write_text(VoiceAudioEvent{"i", "AAAA"}), R"({"itemId":"i","data":"AAAA"})");
    EXPECT_EQ(json::write_text(VoiceTranscriptFrame{ChatRole::user, "hi", false}),
              R"({"role":"user","text":"hi","final":false})");
    expect_round_trip(VoiceControlFrame{VoiceAudioFrame{"AAAA"}});
}

}  // namespace
}  // namespace records
