/*
 * Pins the JSON contract of the chat, AI request, AI reply and attachment records: which inputs
 * are read, the exact text of refusals, and the exact text written. Literal JSON goes through the
 * reading helpers and is compared with a record or an error message, while records built in code
 * go through the writer or through a round trip. The tests share no state and can run in any
 * order. Many expected strings are compared whole, so a change to member order, defaults or error
 * wording shows up here.
 */
#include "records/chat.hpp"

#include "record_test_support.hpp"
#include "records/attachment.hpp"

namespace records {
namespace {

using namespace records::testing;

TEST(ChatTurnRecordTest, ReadsInBothFormsAndIgnoresCamelCaseKeys)
{
    const ChatTurn expected{.role = "user", .content = "hi"};
    EXPECT_EQ(read_ok<ChatTurn>(R"({"role": "user", "content": "hi"})"), expected);
    // The array form fills members by position, and the trailing three of the five may be left
    // out.
    EXPECT_EQ(read_ok<ChatTurn>(R"(["user", "hi"])"), expected);
    // A null `tool_call_id` reads as absent. `toolCalls` is not a known key, so its content is
    // skipped unchecked; otherwise the `[1]` would be refused as a tool call.
    EXPECT_EQ(read_ok<ChatTurn>(R"({"role": "user", "content": "hi", "tool_call_id": null, "toolCalls": [1]})"),
              expected);
    EXPECT_EQ(read_ok<ChatToolCall>(R"(["c", "function", ["f", "{}"]])").function, (ChatToolFunction{"f", "{}"}));
    // The length error counts all 5 members even though two elements are enough. A list member may
    // be missing but not null, so null has to fail here rather than become an empty list.
    expect_errors<ChatTurn>({
        {R"(["user"])", "invalid length 1, expected struct ChatTurn with 5 elements"},
        {R"({"role": "user", "content": "hi", "tool_calls": null})", "invalid type: null, expected a sequence"},
        {R"({"content": "hi"})", "missing field `role`"},
    });
    EXPECT_EQ(read_error<ChatToolFunction>(R"({"name": "f", "arguments": {}})"),
              "invalid type: map, expected a string");
    // Both inputs fail for different reasons: -1 is an integer outside the u32 range, hence
    // "invalid value", while 1.5 is not an integer at all, hence "invalid type".
    expect_errors<NoteIdRef>({
        {R"({"id": "n", "title": "t", "age": -1})", "invalid value: integer `-1`, expected u32"},
        {R"({"id": "n", "title": "t", "age": 1.5})", "invalid type: floating point `1.5`, expected u32"},
    });
    EXPECT_EQ(read_error<TaskIdRef>("5"), "invalid type: integer `5`, expected struct TaskIdRef");
}

TEST(ChatTurnRecordTest, WriterLeavesOutEmptyListsAndRoundTrips)
{
    // The empty `tool_calls` and `attachments` must not appear as `[]`; the text holds just the
    // members that were set.
    EXPECT_EQ(json::write_text(ChatTurn{.role = "user", .content = "hi", .tool_call_id = "x"}),
              R"({"role":"user","content":"hi","tool_call_id":"x"})");
    // All five members are filled, so one that the writer or the reader forgets makes the
    // comparison fail.
    expect_round_trip(ChatTurn{.role = "assistant",
                               .content = "c",
                               .tool_calls = {{"id", "function", {"f", R"({"a":1})"}}},
                               .tool_call_id = "t",
                               .attachments = {{"a", "image", "n.png", "image/png"}}});
    expect_round_trip(UserProfileRevisionRequest{.recentTurns = {{.role = "user", .content = "x"}}});
    // 4294967295 is 2^32 - 1, the largest age a u32 can hold.
    expect_round_trip(NoteIdRef{"n", "t", 4294967295u});
}

TEST(AiRequestRecordTest, DayBriefingRequest)
{
    // Tasks are kept as raw JSON values, so null and 3 count as elements just like the object,
    // giving a size of 3.
    const auto request = read_ok<DayBriefingRequest>(
        R"({"date": "d", "timezone": "z", "localTime": "t", "profileName": "p", "tasks": [null, 3, {"a": 1}]})");
    EXPECT_EQ(request.tasks.size(), 3u);
    EXPECT_TRUE(request.tasks[0].is_null());
    EXPECT_EQ(request.utcOffsetMinutes, std::nullopt);
    // 2147483648 is one more than the largest i32, 2147483647, so it must be refused instead of
    // wrapping to a negative offset.
    EXPECT_EQ(
        read_error<DayBriefingRequest>(
            R"({"date": "d", "timezone": "z", "localTime": "t", "profileName": "p", "utcOffsetMinutes": 2147483648})"),
        "invalid value: integer `2147483648`, expected i32");
    // Unlike a chat turn, this request writes its empty lists as `[]`; only the unset optional
    // members are left out.
    EXPECT_EQ(json::write_text(DayBriefingRequest{.date = "d", .timezone = "z", .localTime = "t", .profileName = "p"}),
              R"({"date":"d","timezone":"z","localTime":"t","profileName":"p","tasks":[],"overloadWarnings":[]})");
    expect_round_trip(
        DayBriefingRequest{"d", "z", "t", "p", {json::Value{{"b", 1}, {"a", nullptr}}}, {1}, -90, "Paris", false});
}

TEST(AiRequestRecordTest, FlashcardGenerateAndEnergyRequests)
{
    const auto request = read_ok<FlashcardGenerateRequest>(R"({"source": {"a": 1}, "includeDeck": false})");
    EXPECT_EQ(request.count, std::nullopt);
    EXPECT_EQ(request.deck, std::nullopt);
    // A null `source` is a valid raw JSON value. Only a missing key is an error, as the last case
    // below shows.
    EXPECT_TRUE(read_ok<FlashcardGenerateRequest>(R"({"source": null, "includeDeck": true})").source.is_null());
    // In the object form `count` and `deck` may be missing, but the array form needs a slot for
    // them: one element stops at `count`, two stop at `deck`. Nulls fill those slots in the
    // four-element array further down.
    expect_errors<FlashcardGenerateRequest>({
        {R"([{"a": 1}])", "invalid length 1, expected struct FlashcardGenerateRequest with 4 elements"},
        {R"([{"a": 1}, 3])", "invalid length 2, expected struct FlashcardGenerateRequest with 4 elements"},
        {R"({"includeDeck": true})", "missing field `source`"},
    });
    EXPECT_EQ(read_ok<FlashcardGenerateRequest>(R"(["s", null, null, true])").includeDeck, true);
    EXPECT_EQ(read_ok<TaskEnergyRequest>(R"(["Call"])").title, "Call");
    // Too many elements is an error of its own, worded differently from too few.
    expect_errors<TaskEnergyRequest>({
        {"[]", "invalid length 0, expected struct TaskEnergyRequest with 1 element"},
        {R"(["a", "b"])", "invalid length 2, expected fewer elements in array"},
    });
    expect_round_trip(FlashcardGenerateRequest{
        .source = "text", .count = 5, .deck = json::Value{{"name", "n"}}, .includeDeck = true});
}

TEST(AiReplyRecordTest, DayBriefingResponseDefaultsAndNulls)
{
    // The unknown key `extra` is ignored, and the members missing from the input take their
    // defaults, including the whole `facts` block.
    const auto response =
        read_ok<DayBriefingResponse>(R"({"date": "d", "text": "t", "source": "ai", "generatedAt": 1, "extra": [1]})");
    EXPECT_EQ(response, (DayBriefingResponse{.date = "d", .text = "t", .source = "ai", .generatedAt = 1}));
    // Absent `weather` and `unreadEmails` are written as null here, where the request records drop
    // absent members.
    EXPECT_EQ(json::write_text(response.facts),
              R"({"tasksDueToday":0,"tasksOverdue":0,"topTasks":[],"habitsDueToday":0,"habitsDoneToday":0,)"
              R"("eventsToday":[],"focusBlocks":[],"upcomingCharges":[],"weather":null,"unreadEmails":null})");
    // JSON has no NaN, so the writer puts null in its place. The whole number 1 is written as
    // `1.0` because the member is floating point.
    EXPECT_EQ(json::write_text(DayBriefingWeather{.summary = "s", .highC = std::nan(""), .lowC = 1}),
              R"({"summary":"s","highC":null,"lowC":1.0})");
    // Most values are positional, so reordering the members of these records breaks this
    // initialiser or changes its meaning.
    expect_round_trip(DayBriefingResponse{"d",
                                          "t",
                                          "cache",
                                          5,
                                          true,
                                          {{"task", "x", "task", "t1"}, {"weather", "y", std::nullopt, std::nullopt}},
                                          {.tasksDueToday = 1,
                                           .tasksOverdue = 2,
                                           .topTasks = {{"t", "x", true}},
                                           .habitsDueToday = 3,
                                           .habitsDoneToday = 1,
                                           .eventsToday = {{"e", "9", "10"}},
                                           .focusBlocks = {{"9", "10", "deep"}},
                                           .upcomingCharges = {{"m", 9.5, "d"}},
                                           .weather = DayBriefingWeather{"sun", 20, 10, 0.2},
                                           .unreadEmails = 7}});
}

TEST(AiReplyRecordTest, FlashcardGenerateResponse)
{
    EXPECT_EQ(read_ok<FlashcardGenerateResponse>("{}"), FlashcardGenerateResponse{});
    EXPECT_EQ(json::write_text(FlashcardGenerateResponse{.cards = {{"f", "b"}}}),
              R"({"deck":null,"cards":[{"front":"f","back":"b","hint":null,"example":null}]})");
    EXPECT_EQ(read_error<GeneratedDeckMeta>(R"({"description": "d"})"), "missing field `name`");
    expect_round_trip(FlashcardGenerateResponse{GeneratedDeckMeta{"n", "d"}, {{"f", "b", "h", "e"}}});
}

TEST(AiReplyRecordTest, UserProfileRevisionResponse)
{
    // A missing `profile` reads as the empty string, but an explicit null is refused, because the
    // member is a plain string and not an optional one.
    EXPECT_EQ(read_ok<UserProfileRevisionResponse>(R"({"changed": true, "generatedAt": 5})"),
              (UserProfileRevisionResponse{true, 5, ""}));
    EXPECT_EQ(read_error<UserProfileRevisionResponse>(R"({"changed": true, "generatedAt": 5, "profile": null})"),
              "invalid type: null, expected a string");
    // 1e3 is a whole number, yet its exponent makes it a floating point token, which an i64 member
    // does not accept. The message shows it as `1000.0`.
    EXPECT_EQ(read_error<UserProfileRevisionResponse>(R"({"changed": true, "generatedAt": 1e3})"),
              "invalid type: floating point `1000.0`, expected i64");
}

TEST(AttachmentRecordTest, EveryFieldSurvivesARoundTripAndAWrongTypeIsNamed)
{
    // Going through a JSON value sorts the keys, so `mime` comes before `name` although the record
    // declares them the other way round.
    EXPECT_EQ(json::to_value(TurnAttachment{"i", "k", "n", "m"}).dump(),
              R"({"id":"i","kind":"k","mime":"m","name":"n"})");
    expect_round_trip(AttachmentUploadRequest{"a.pdf", "application/pdf", "AAAA"});
    expect_round_trip(AttachmentListResponse{{{"i", "file", "text/plain", "a.txt", 12, true, "2024-01-01T00:00:00Z"}}});
    expect_round_trip(AttachmentDownloadResponse{"text/plain", "AAAA"});
    // The other keys are valid, so the error can only come from `createdAt`, which is text in this
    // record and not a number.
    EXPECT_EQ(
        read_error<AttachmentMeta>(
            R"({"id": "i", "kind": "k", "mime": "m", "fileName": "f", "sizeBytes": 1, "hasText": true, "createdAt": 5})"),
        "invalid type: integer `5`, expected a string");
}

}  // namespace
}  // namespace records
