/*
 * Fixes how streamed chat events and voice server frames are read from JSON, and how chat events
 * are written back. Both are variants picked by a "kind" key, but they differ in strictness: an
 * unknown chat kind is an error, while an unknown voice kind becomes a frame of its own. The chat
 * tool event is the special case, with several accepted spellings and a store for keys it does not
 * name.
 */
#include "record_test_support.hpp"
#include "records/chat_stream.hpp"
#include "records/voice.hpp"

namespace records {
namespace {

using namespace records::testing;

TEST(ChatStreamRecordTest, EventsAreTaggedByKind)
{
    // The kind may come after other keys, so the choice of event cannot depend on key order.
    EXPECT_EQ(read_ok<BackendStreamEvent>(R"({"text": "hi", "kind": "delta", "id": "s"})"),
              (BackendStreamEvent{ChatDeltaEvent{"s", "hi"}}));
    // Four spellings lead to the same event, and the writer uses "tool" for all of them. The
    // spelling received is therefore not kept.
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
    // The first message lists the accepted spellings, aliases included, so adding a kind changes
    // this text. The step row shows that its args must be a string; the same key on a tool event
    // may hold an object.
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
    EXPECT_EQ(
        json::write_text(read_ok<BackendStreamEvent>(R"({"kind": "tool_use", "id": "s", "tool_name": "search"})")),
        R"({"kind":"tool","id":"s","toolName":"search"})");
    // The alias fills the same field as toolName, so using both is a repeat. Column 55 is the
    // closing brace: the error is placed at the end of the object, not at the second key as it is
    // for a plain record.
    EXPECT_EQ(json::read_text<BackendStreamEvent>(R"({"kind":"tool","id":"s","toolName":"a","tool_name":"b"})").error(),
              "duplicate field `toolName` at line 1 column 55");
    expect_round_trip(BackendStreamEvent{ChatErrorEvent{"s", ChatErrorKind::rate_limit, "slow down"}});
    expect_round_trip(BackendStreamEvent{ChatNoteIdsEvent{"s", {{"n", "Note", 3}}}});
    // The last member given is an empty object, which must come back as that and not as absent.
    expect_round_trip(
        BackendStreamEvent{ChatToolEvent{"s", "n", "tn", "m", json::Value{{"name", "x"}}, json::Value::object()}});
}

TEST(ChatStreamRecordTest, ToolEventKeepsTheServicesOtherKeys)
{
    const auto use = read_ok<BackendStreamEvent>(
        R"({"kind": "tool_use", "id": "s", "tool_name": "search", "args": {"q": "x", "a": 1}})");
    // The tool event has no field called args, so the pair goes to extra_fields with its value
    // untouched.
    EXPECT_EQ(use, (BackendStreamEvent{ChatToolEvent{
                       .id = "s", .toolName = "search", .extra_fields = value_of(R"({"args": {"a": 1, "q": "x"}})")}}));
    EXPECT_EQ(json::write_text(use), R"({"kind":"tool","id":"s","toolName":"search","args":{"a":1,"q":"x"}})");

    // From the service's text a repeated key keeps its last value; the kept
    // keys are written after the named ones in key order.
    const auto repeated = json::read_text<BackendStreamEvent>(
        R"({"toolCall": {"name": "a"}, "kind": "tool", "id": "s", "delta": 1, "toolCall": {"name": "b"}, "name": "n"})");
    ASSERT_TRUE(repeated) << repeated.error();
    // Repeats are treated in two ways: a named field given twice is an error, as tested above, but
    // an unnamed key such as toolCall simply takes the later value, here "b".
    EXPECT_EQ(std::get<ChatToolEvent>(*repeated).extra_fields, value_of(R"({"delta": 1, "toolCall": {"name": "b"}})"));
    EXPECT_EQ(json::write_text(*repeated), R"({"kind":"tool","id":"s","name":"n","delta":1,"toolCall":{"name":"b"}})");

    // Both keys belong to named fields. The null therefore means absent and leaves no trace in
    // extra_fields, and the function object goes to its own member.
    EXPECT_EQ(read_ok<BackendStreamEvent>(R"({"kind": "tool", "id": "s", "tool": null, "function": {"name": "f"}})"),
              (BackendStreamEvent{ChatToolEvent{.id = "s", .function = value_of(R"({"name": "f"})")}}));
    // Here a null under an unnamed key is kept as a value, since there is no field for which it
    // could mean absent.
    expect_round_trip(BackendStreamEvent{
        ChatToolEvent{.id = "s",
                      .name = "n",
                      .extra_fields = value_of(R"({"tool_calls": [{"function": {"name": "f"}}], "data": null})")}});

    // Other events still drop keys they do not name, and the tool event has no array form.
    EXPECT_EQ(json::write_text(read_ok<BackendStreamEvent>(R"({"kind": "delta", "id": "s", "text": "t", "x": 1})")),
              R"({"kind":"delta","id":"s","text":"t"})");
    EXPECT_EQ(json::read_text<BackendStreamEvent>(R"(["tool", "s"])").error(),
              "invalid type: sequence, expected struct variant BackendStreamEvent::Tool at line 1 column 13");
}

TEST(VoiceServerFrameRecordTest, UnknownKindsAreNoError)
{
    EXPECT_EQ(read_ok<VoiceServerFrame>(R"({"kind": "pong", "x": 1})"), VoiceServerFrame{VoiceUnknownFrame{}});
    // Voice kinds are spelled in camel case; the snake case form is not an alias and ends up as an
    // unknown frame.
    EXPECT_EQ(read_ok<VoiceServerFrame>(R"({"kind": "speech_started"})"), VoiceServerFrame{VoiceUnknownFrame{}});
    EXPECT_EQ(read_ok<VoiceServerFrame>(R"({"kind": "speechStarted", "itemId": null})"),
              (VoiceServerFrame{VoiceSpeechStartedFrame{}}));
    // An unknown error kind is tolerated in the same way: the frame is still an error frame, with
    // the kind set to unknown.
    EXPECT_EQ(read_ok<VoiceServerFrame>(R"({"kind": "error", "errorKind": "quotaGone"})"),
              (VoiceServerFrame{VoiceErrorFrame{VoiceRelayErrorKind::unknown}}));
    EXPECT_EQ(read_ok<VoiceServerFrame>(R"({"kind": "transcript", "role": "assistant", "text": "t", "final": true})"),
              (VoiceServerFrame{VoiceTranscriptFrame{ChatRole::assistant, "t", true}}));
    // The tolerance ends there. The kind must be a string, and once it is recognised the frame's
    // fields are checked strictly, so an unknown role or a missing status fails the read.
    expect_errors<VoiceServerFrame>({
        {R"({"kind": 1})", "invalid type: integer `1`, expected variant identifier"},
        {R"({"kind": "transcript", "role": "system", "text": "t", "final": true})",
         "unknown variant `system`, expected `user` or `assistant`"},
        {R"({"kind": "tool", "name": "n"})", "missing field `status`"},
    });
}

}  // namespace
}  // namespace records
