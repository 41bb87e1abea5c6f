#include "record_test_support.hpp"
#include "records/chat_stream.hpp"
#include "records/voice.hpp"

namespace records {
namespace {

using namespace records::testing;

TEST(ChatStreamRecordTest, EventsAreTaggedByKind) {
  EXPECT_EQ(read_ok<BackendStreamEvent>(R"({"text": "hi", "kind": "delta", "id": "s"})"),
            (BackendStreamEvent{ChatDeltaEvent{"s", "hi"}}));
  for (const auto* spelling : {"tool", "tool_call", "tool_start", "tool_use"}) {
    const auto event =
        read_ok<BackendStreamEvent>(std::string(R"({"kind": ")") + spelling + R"(", "id": "s", "name": "search"})");
    EXPECT_EQ(event, (BackendStreamEvent{ChatToolEvent{.id = "s", .name = "search"}})) << spelling;
    EXPECT_EQ(json::write_text(event), R"({"kind":"tool","id":"s","name":"search"})");
  }
  EXPECT_EQ(read_ok<BackendStreamEvent>(R"(["step", "s", "thinking"])"),
            (BackendStreamEvent{ChatStepEvent{"s", "thinking"}}));
  EXPECT_EQ(read_ok<BackendStreamEvent>(R"({"kind": "ids", "id": "s", "tasks": [["t", "Call"]]})"),
            (BackendStreamEvent{ChatIdsEvent{"s", {{"t", "Call"}}}}));
  expect_errors<BackendStreamEvent>({
      {R"({"kind": "noteIds", "id": "s"})",
       "unknown variant `noteIds`, expected one of `delta`, `tool`, `tool_call`, `tool_start`, `tool_use`, `step`, "
       "`commit`, `done`, `canceled`, `ids`, `note_ids`, `error`"},
      {R"({"kind": "done"})", "missing field `id`"},
      {R"({"kind": "error", "id": "s", "errorKind": "fatal", "message": "m"})",
       "unknown variant `fatal`, expected one of `invalid_key`, `rate_limit`, `network`, `other`"},
      {R"({"kind": "step", "id": "s", "text": "t", "args": {}})", "invalid type: map, expected a string"},
      {R"({"kind": "ids", "id": "s", "tasks": null})", "invalid type: null, expected a sequence"},
  });
  EXPECT_EQ(json::write_text(read_ok<BackendStreamEvent>(R"({"kind": "tool_use", "id": "s", "tool_name": "search"})")),
            R"({"kind":"tool","id":"s","toolName":"search"})");
  EXPECT_EQ(json::read_text<BackendStreamEvent>(R"({"kind":"tool","id":"s","toolName":"a","tool_name":"b"})").error(),
            "duplicate field `toolName` at line 1 column 55");
  expect_round_trip(BackendStreamEvent{ChatErrorEvent{"s", ChatErrorKind::rate_limit, "slow down"}});
  expect_round_trip(BackendStreamEvent{ChatNoteIdsEvent{"s", {{"n", "Note", 3}}}});
  expect_round_trip(
      BackendStreamEvent{ChatToolEvent{"s", "n", "tn", "m", json::Value{{"name", "x"}}, json::Value::object()}});
}

TEST(VoiceServerFrameRecordTest, UnknownKindsAreNoError) {
  EXPECT_EQ(read_ok<VoiceServerFrame>(R"({"kind": "pong", "x": 1})"), VoiceServerFrame{VoiceUnknownFrame{}});
  EXPECT_EQ(read_ok<VoiceServerFrame>(R"({"kind": "speech_started"})"), VoiceServerFrame{VoiceUnknownFrame{}});
  EXPECT_EQ(read_ok<VoiceServerFrame>(R"({"kind": "speechStarted", "itemId": null})"),
            (VoiceServerFrame{VoiceSpeechStartedFrame{}}));
  EXPECT_EQ(read_ok<VoiceServerFrame>(R"({"kind": "error", "errorKind": "quotaGone"})"),
            (VoiceServerFrame{VoiceErrorFrame{VoiceRelayErrorKind::unknown}}));
  EXPECT_EQ(read_ok<VoiceServerFrame>(R"({"kind": "transcript", "role": "assistant", "text": "t", "final": true})"),
            (VoiceServerFrame{VoiceTranscriptFrame{ChatRole::assistant, "t", true}}));
  expect_errors<VoiceServerFrame>({
      {R"({"kind": 1})", "invalid type: integer `1`, expected variant identifier"},
      {R"({"kind": "transcript", "role": "system", "text": "t", "final": true})",
       "unknown variant `system`, expected `user` or `assistant`"},
      {R"({"kind": "tool", "name": "n"})", "missing field `status`"},
  });
}

}  // namespace
}  // namespace records
