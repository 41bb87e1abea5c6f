/*
 * Pins how conversations, their messages and the tagged segments of a turn are read from JSON and
 * written back. Conversations nest messages, and messages nest segments, so the tests go from the
 * parts up to one fully filled conversation that must survive a round trip. Refusals are compared
 * by their full text, including the case where the fault sits in a nested message.
 */
#include "records/conversation.hpp"

#include "record_test_support.hpp"

namespace records {
namespace {

using namespace records::testing;

TEST(ConversationRecordTest, ReadsFromAnArrayOrKeysAndNamesWhatIsMissingOrOfTheWrongType)
{
    // Five of six elements are enough, because the last member, `pinned`, falls back to false.
    EXPECT_EQ(read_ok<Conversation>(R"(["c", "t", 1, 2, []])"),
              (Conversation{.id = "c", .title = "t", .createdAt = 1, .updatedAt = 2}));
    // `messages` is required in both forms, while `pinned` may be missing but not null. 1.7e12 is
    // whole but written as a floating point number, so the i64 stamp refuses it. The last case
    // shows that a fault inside a message is reported without a path to it.
    expect_errors<Conversation>({
        {R"(["c", "t", 1, 2])", "invalid length 4, expected struct Conversation with 6 elements"},
        {R"({"id": "c", "title": "t", "createdAt": 1, "updatedAt": 2})", "missing field `messages`"},
        {R"({"id": "c", "title": "t", "createdAt": 1, "updatedAt": 2, "messages": [], "pinned": null})",
         "invalid type: null, expected a boolean"},
        {R"({"id": "c", "title": "t", "createdAt": 1.7e12, "updatedAt": 2, "messages": []})",
         "invalid type: floating point `1700000000000.0`, expected i64"},
        {R"({"id": "c", "title": "t", "createdAt": 1, "updatedAt": 2, "messages": [{"id": "m", "role": "r"}]})",
         "missing field `text`"},
    });
    EXPECT_EQ(read_ok<StoredMessage>(R"(["m", "user", "hi"])"), (StoredMessage{"m", "user", "hi"}));
    EXPECT_EQ(read_error<StoredMessage>(R"({"id": "m", "role": "r", "text": "t", "tools": null})"),
              "invalid type: null, expected a sequence");
    // Null stands for an absent `tool`. `args` holds text, so arguments given as a JSON object are
    // refused.
    EXPECT_EQ(read_ok<ReasoningStep>(R"({"text": "t", "tool": null})"), ReasoningStep{"t"});
    EXPECT_EQ(read_error<ReasoningStep>(R"({"text": "t", "args": {}})"), "invalid type: map, expected a string");
}

TEST(TurnSegmentRecordTest, InternallyTaggedByKind)
{
    using Segments = std::vector<TurnSegment>;
    // The tag may come after other keys in an object, but in an array it is the first element and
    // the segment's members follow it. A reasoning segment needs nothing besides its tag.
    EXPECT_EQ(read_ok<Segments>(R"([{"text": "a", "kind": "text"}, {"kind": "reasoning"}, ["text", "b"]])"),
              (Segments{TextSegment{"a"}, ReasoningSegment{}, TextSegment{"b"}}));
    EXPECT_EQ(read_ok<TurnSegment>(R"({"kind": "text", "text": "a", "Kind": "x"})"), TurnSegment{TextSegment{"a"}});
    // Variant names are case-sensitive, so `Text` is unknown. An empty array has no tag element
    // and counts as a missing `kind`, whereas `[1]` has one of the wrong type.
    expect_errors<TurnSegment>({
        {R"({"kind": "text"})", "missing field `text`"},
        {R"({"text": "a"})", "missing field `kind`"},
        {"[]", "missing field `kind`"},
        {R"({"kind": "Text", "text": "a"})", "unknown variant `Text`, expected `reasoning` or `text`"},
        {"[1]", "invalid type: integer `1`, expected variant identifier"},
        {R"("text")", R"(invalid type: string "text", expected internally tagged enum TurnSegment)"},
    });
    // Reading from text reports the position of a repeated key. Column 21 is the closing quote of
    // the second `"kind"`: the first pair and its comma fill columns 2 to 15, and the key takes 16
    // to 21.
    EXPECT_EQ(json::read_text<TurnSegment>(R"({"kind":"text","kind":"text","text":"a"})").error(),
              "duplicate field `kind` at line 1 column 21");
}

TEST(ConversationRecordTest, WriterRulesAndRoundTrip)
{
    // A false `pinned` is left out, but the empty `messages` stays, since the reader requires that
    // key.
    EXPECT_EQ(json::write_text(Conversation{.id = "c", .title = "t", .createdAt = 1, .updatedAt = 2}),
              R"({"id":"c","title":"t","createdAt":1,"updatedAt":2,"messages":[]})");
    EXPECT_EQ(json::write_text(StoredMessage{"m", "r", "t"}), R"({"id":"m","role":"r","text":"t"})");
    EXPECT_EQ(json::write_text(TurnSegment{ReasoningSegment{}}), R"({"kind":"reasoning"})");
    // An empty `text` is still written, because reading a text segment without it fails.
    EXPECT_EQ(json::write_text(TurnSegment{TextSegment{}}), R"({"kind":"text","text":""})");
    EXPECT_EQ(json::write_text(ReasoningStep{"t", "tool"}), R"({"text":"t","tool":"tool"})");
    expect_round_trip(Conversation{.id = "c",
                                   .title = "t",
                                   .createdAt = 1,
                                   .updatedAt = 2,
                                   .messages = {{"m",
                                                 "assistant",
                                                 "x",
                                                 {"search"},
                                                 {ReasoningSegment{{{"s", "tool", "{}"}}}, TextSegment{"y"}},
                                                 {{"r"}},
                                                 {{"a", "file", "n", "m"}}}},
                                   .pinned = true});
}

TEST(LegacyConversationsFileTest, ReadsTheWrapperWhole)
{
    // The inner conversation uses the array form, so that form also works below an object.
    EXPECT_EQ(read_ok<LegacyConversationsFile>(R"({"conversations": [["c", "t", 1, 2, []]]})").conversations.size(),
              1u);
    EXPECT_EQ(read_error<LegacyConversationsFile>(R"({"conversations": null})"),
              "invalid type: null, expected a sequence");
}

}  // namespace
}  // namespace records
