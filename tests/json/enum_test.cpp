// Plain enums, internally tagged enums (with aliases, catch-alls and tags by
// position in buffered values) and untagged enums.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_records.hpp"
#include "test_support.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

using json_test::buffered_outcome;
using json_test::text_outcome;
using json_test::value_outcome;

TEST(Enum, SpellingsAreExact)
{
    // The column is that of the closing quote: `"Soft"` is six characters long. Three or more
    // spellings are listed with "one of", two are joined with "or".
    EXPECT_EQ(text_outcome<sample::Mode>(R"("Soft")"),
              "unknown variant `Soft`, expected one of `soft`, `medium`, `hard` at line 1 column 6");
    // Case and surrounding blanks matter; neither is folded or trimmed before the comparison.
    for (const char* spelling : {R"("Card")", R"("CHAT")", R"(" card")"}) {
        auto outcome = text_outcome<sample::Style>(spelling);
        EXPECT_TRUE(outcome.find("expected `card` or `chat`") != std::string::npos) << outcome;
    }
    EXPECT_EQ(value_outcome<sample::Style>(R"("chat")"), "ok");
    // A plain enum may also be written as an object with the spelling as its only key and null as
    // its value.
    auto chat = json::read_text<sample::Style>(R"( {"chat" : null} )");
    ASSERT_TRUE(chat) << chat.error();
    EXPECT_EQ(*chat, sample::Style::chat);
}

TEST(Enum, ShapesBySource)
{
    // One text is read in three ways: straight from the text, from a parsed value, and from a
    // buffered value. Only the first knows positions, and the three do not accept quite the same
    // input.
    struct Case {
        std::string text;
        std::string from_text;
        std::string from_value;
        std::string from_buffered;
    };
    // Columns show how far reading had got. In `{"chat": 1}` the integer is consumed through
    // column 10, while in `{"chat": {}}` the map is turned down before its brace at column 10 is
    // taken, giving 9. Only the buffered reader lets an empty map stand for null. The integer key
    // is not valid JSON, so the two readers that need a parsed value first fail on the fixture
    // itself.
    const std::vector<Case> cases = {
        {"1", "expected value at line 1 column 1", "invalid type: integer `1`, expected string or map",
         "invalid type: integer `1`, expected string or map"},
        {"null", "expected value at line 1 column 1", "invalid type: null, expected string or map",
         "invalid type: null, expected string or map"},
        {R"({"chat": null})", "ok", "ok", "ok"},
        {R"({"chat": 1})", "invalid type: integer `1`, expected unit at line 1 column 10",
         "invalid type: integer `1`, expected unit", "invalid type: integer `1`, expected unit"},
        {R"({"chat": {}})", "invalid type: map, expected unit at line 1 column 9", "invalid type: map, expected unit",
         "ok"},
        {R"({})", "expected value at line 1 column 2", "invalid value: map, expected map with a single key",
         "invalid value: map, expected map with a single key"},
        {R"({"card": null, "chat": null})", "expected value at line 1 column 13",
         "invalid value: map, expected map with a single key", "invalid value: map, expected map with a single key"},
        {R"({"Chat": null})", "unknown variant `Chat`, expected `card` or `chat` at line 1 column 7",
         "unknown variant `Chat`, expected `card` or `chat`", "unknown variant `Chat`, expected `card` or `chat`"},
        {R"({5: null})", "invalid type: integer `5`, expected variant identifier at line 1 column 2",
         "unreadable fixture: key must be a string at line 1 column 2",
         "unreadable fixture: key must be a string at line 1 column 2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_outcome<sample::Style>(c.text), c.from_text) << c.text;
        EXPECT_EQ(value_outcome<sample::Style>(c.text), c.from_value) << c.text;
        EXPECT_EQ(buffered_outcome<sample::Style>(c.text), c.from_buffered) << c.text;
    }
}

TEST(Enum, FallbackTakesUnknownSpellingsOnly)
{
    auto unknown = json::read_text<sample::Frame>(R"("pong")");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(*unknown, sample::Frame::unknown);
    // The catch-all stands in for a string that is not known, not for a value of the wrong type.
    EXPECT_EQ(text_outcome<sample::Frame>("3"), "expected value at line 1 column 1");
}

TEST(Enum, MatcherQuotesUnknownBytesAsValidText)
{
    auto matched = json::match_variant<sample::Mode>("hard");
    ASSERT_TRUE(matched);
    EXPECT_EQ(*matched, sample::Mode::hard);
    // The byte 0xFF cannot occur in UTF-8, so the message holds the replacement character U+FFFD,
    // written as the bytes EF BF BD. This keeps error texts printable as valid text.
    EXPECT_EQ(json::match_variant<sample::Style>("ca\xffrd").error(),
              "unknown variant `ca\xef\xbf\xbdrd`, expected `card` or `chat`");
    // The matcher applies the catch-all itself, so it yields a value here and not an error.
    EXPECT_EQ(json::match_variant<sample::Frame>("pong").value(), sample::Frame::unknown);
}

TEST(Enum, WritesItsSpelling)
{
    EXPECT_EQ(json::write_text(sample::Status::in_progress), R"("in_progress")");
    EXPECT_EQ(json::to_value(sample::Mode::hard), json::Value("hard"));
    EXPECT_EQ(json::write_text(std::optional<sample::Mode>()), "null");
}

TEST(Tagged, SegmentsFromEverySource)
{
    struct Case {
        std::string text;
        std::string from_text;
        std::string from_value;
        std::string from_buffered;
    };
    // A parsed value holds one member per key, so duplicates vanish before reading and the middle
    // column says "ok". A repeated tag is caught at once, at column 23 where the second key ends,
    // but a repeated `text` only after the object has closed, at column 42. In the array form the
    // first element is the tag and is not counted: `["text", "a", "b"]` has length 2. A numeric
    // tag is a position for the buffered reader, so 1 selects the text variant and then misses its
    // field.
    const std::vector<Case> cases = {
        {R"({"kind": "reasoning"})", "ok", "ok", "ok"},
        {R"({"kind": "reasoning", "steps": []})", "ok", "ok", "ok"},
        // Errors found in the buffer after the object closed are placed there.
        {R"({"kind": "reasoning", "steps": null})", "invalid type: null, expected a sequence at line 1 column 36",
         "invalid type: null, expected a sequence", "invalid type: null, expected a sequence"},
        {R"({"kind": "text"})", "missing field `text` at line 1 column 16", "missing field `text`",
         "missing field `text`"},
        {R"({"text": "a", "text": "b", "kind": "text"})", "duplicate field `text` at line 1 column 42", "ok",
         "duplicate field `text`"},
        {R"({"text": {"any": [1]}, "extra": [], "kind": "text"})",
         "invalid type: map, expected a string at line 1 column 51", "invalid type: map, expected a string",
         "invalid type: map, expected a string"},
        {R"({"extra": {"a": [1]}, "text": "t", "kind": "text"})", "ok", "ok", "ok"},
        {R"({"kind": "text", "kind": "text", "text": "t"})", "duplicate field `kind` at line 1 column 23", "ok",
         "duplicate field `kind`"},
        {R"({"text": "t"})", "missing field `kind` at line 1 column 13", "missing field `kind`",
         "missing field `kind`"},
        {R"({"kind": 1})", "invalid type: integer `1`, expected variant identifier at line 1 column 10",
         "invalid type: integer `1`, expected variant identifier", "missing field `text`"},
        {R"({"kind": "Text"})", "unknown variant `Text`, expected `reasoning` or `text` at line 1 column 15",
         "unknown variant `Text`, expected `reasoning` or `text`",
         "unknown variant `Text`, expected `reasoning` or `text`"},
        {R"(["text", "t"])", "ok", "ok", "ok"},
        {R"(["text"])", "invalid length 0, expected struct variant Segment::Text with 1 element at line 1 column 8",
         "invalid length 0, expected struct variant Segment::Text with 1 element",
         "invalid length 0, expected struct variant Segment::Text with 1 element"},
        {R"(["text", "a", "b"])", "invalid length 2, expected 1 element in sequence at line 1 column 18",
         "invalid length 2, expected 1 element in sequence", "invalid length 2, expected 1 element in sequence"},
        {R"(["reasoning"])", "ok", "ok", "ok"},
        {R"([])", "missing field `kind` at line 1 column 2", "missing field `kind`", "missing field `kind`"},
        {R"("text")", "invalid type: string \"text\", expected internally tagged enum Segment at line 1 column 6",
         "invalid type: string \"text\", expected internally tagged enum Segment",
         "invalid type: string \"text\", expected internally tagged enum Segment"},
        {R"({"kind": "reasoning", "steps": [["a", "b", "c", "d"]]})",
         "invalid length 4, expected 3 elements in sequence at line 1 column 54",
         "invalid length 4, expected 3 elements in sequence", "invalid length 4, expected 3 elements in sequence"},
        {R"({"kind": "reasoning", "steps": ["a"]})",
         "invalid type: string \"a\", expected struct Step at line 1 column 37",
         "invalid type: string \"a\", expected struct Step", "invalid type: string \"a\", expected struct Step"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_outcome<sample::Segment>(c.text), c.from_text) << c.text;
        EXPECT_EQ(value_outcome<sample::Segment>(c.text), c.from_value) << c.text;
        EXPECT_EQ(buffered_outcome<sample::Segment>(c.text), c.from_buffered) << c.text;
    }

    // The tag comes last, so the steps must be held back until the variant is known. It also
    // covers both forms of a step: arrays fill the fields by position and may stop early, leaving
    // the rest unset, while objects go by name.
    auto steps = json::read_text<sample::Segment>(
        R"({"steps": [["a"], ["b", "t"], {"text": "c", "tool": null, "args": "x"}], "kind": "reasoning"})");
    ASSERT_TRUE(steps) << steps.error();
    const auto& reasoning = std::get<sample::ReasoningSegment>(*steps);
    ASSERT_EQ(reasoning.steps.size(), 3u);
    EXPECT_FALSE(reasoning.steps[0].tool);
    EXPECT_EQ(reasoning.steps[1].tool, "t");
    EXPECT_EQ(reasoning.steps[2].args, "x");
}

TEST(Tagged, AliasesCatchAllAndPositions)
{
    // Four spellings lead to the same alternative, so code that looks at the index need not know
    // which one was sent.
    for (const char* kind : {"tool", "tool_call", "tool_start", "tool_use"}) {
        auto event = json::read_text<sample::Event>(std::string(R"({"kind":")") + kind + R"(","name":"n"})");
        ASSERT_TRUE(event) << kind;
        EXPECT_EQ(event->index(), 1u) << kind;
    }
    auto unknown = json::read_text<sample::Event>(R"({"kind":"pong","whatever":[1]})");
    ASSERT_TRUE(unknown);
    // The catch-all alternative takes an unknown tag and ignores the other members.
    EXPECT_EQ(unknown->index(), 3u);
    // This enum has no catch-all, so the tag is an error. The list names accepted spellings, not
    // variants: there are four here, while the range in the message below allows only three
    // positions.
    EXPECT_EQ(value_outcome<sample::StrictEvent>(R"({"kind":"tool_name"})"),
              "unknown variant `tool_name`, expected one of `delta`, `tool`, `tool_call`, `ids`");
    // Tags by position work from the buffer alone; the parsed-value reader refuses the same 2
    // further down. Too large a number is reported as out of range, but a negative one as the
    // wrong type.
    EXPECT_EQ(buffered_outcome<sample::StrictEvent>(R"({"kind":2,"notes":[]})"), "ok");
    EXPECT_EQ(buffered_outcome<sample::StrictEvent>(R"({"kind":3})"),
              "invalid value: integer `3`, expected variant index 0 <= i < 3");
    EXPECT_EQ(buffered_outcome<sample::StrictEvent>(R"({"kind":-1})"),
              "invalid type: integer `-1`, expected variant identifier");
    EXPECT_EQ(value_outcome<sample::StrictEvent>(R"({"kind":2})"),
              "invalid type: integer `2`, expected variant identifier");
}

TEST(Tagged, KeyWithASecondSpelling)
{
    auto snake = json::read_text<sample::Event>(R"({"kind":"tool","tool_name":"search"})");
    ASSERT_TRUE(snake);
    EXPECT_EQ(std::get<sample::Tool>(*snake).toolName, "search");
    // Either spelling is read, but only `toolName` is written, so a record read with the other key
    // changes its text on the way back.
    EXPECT_EQ(json::write_text(*snake), R"({"kind":"tool","name":"","toolName":"search"})");
    // The two spellings are different JSON keys, so both survive parsing and the clash is found
    // only when they are matched to the same field.
    EXPECT_EQ(value_outcome<sample::Event>(R"({"kind":"tool","toolName":"a","tool_name":"b"})"),
              "duplicate field `toolName`");
    // The index counts the record's own fields, `name` then `toolName`, and leaves out the tag.
    EXPECT_EQ(json::match_field<sample::Tool>("tool_name"), 1u);
}

TEST(Tagged, NestedRecordsReadFromTheBuffer)
{
    struct Case {
        std::string age;
        std::string outcome;
    };
    // 4294967295 is the largest u32. Integers outside the range are an invalid value, whereas a
    // float or a string is an invalid type, even when it denotes a whole number as 2.0 does.
    const std::vector<Case> cases = {
        {"0", "ok"},
        {"4294967295", "ok"},
        {"4294967296", "invalid value: integer `4294967296`, expected u32"},
        {"-1", "invalid value: integer `-1`, expected u32"},
        {"2.0", "invalid type: floating point `2.0`, expected u32"},
        {"\"2\"", "invalid type: string \"2\", expected u32"},
    };
    for (const auto& c : cases) {
        std::string text = R"({"kind":"ids","notes":[{"id":"n","title":"t","age":)" + c.age + "}]}";
        EXPECT_EQ(value_outcome<sample::Event>(text), c.outcome) << c.age;
        auto from_text = text_outcome<sample::Event>(text);
        // The column shifts with the length of the inserted age, so only the part before it is
        // compared. Successful cases must match exactly.
        EXPECT_TRUE(from_text == c.outcome || from_text.starts_with(c.outcome + " at line 1 column ")) << from_text;
    }
    // Missing fields are reported one at a time in field order: `id` first, then `title` once `id`
    // is present.
    EXPECT_EQ(value_outcome<sample::Event>(R"({"kind":"ids","notes":[{}]})"), "missing field `id`");
    EXPECT_EQ(value_outcome<sample::Event>(R"({"kind":"ids","notes":[{"id":"a"}]})"), "missing field `title`");
    EXPECT_EQ(value_outcome<sample::Event>(R"({"kind":"ids","notes":[{"id":"a","title":"t","age":1}, 5]})"),
              "invalid type: integer `5`, expected struct Note");
}

TEST(Tagged, ErrorsInsideListsArePlacedInTheText)
{
    // The position is taken after the list reader has moved on, not at the faulty object. Here the
    // object closes at column 16, and the error names 18, the blank after the comma. In the next
    // case it closes at 43, and 44 is the closing bracket.
    EXPECT_EQ(text_outcome<std::vector<sample::Segment>>(R"([{"kind":"text"}, {"kind":"text","text":"t"}])"),
              "missing field `text` at line 1 column 18");
    EXPECT_EQ(text_outcome<std::vector<sample::Segment>>(R"([{"kind":"text","text":"t"},{"kind":"text"}])"),
              "missing field `text` at line 1 column 44");
}

TEST(Tagged, WritesTheTagFirst)
{
    sample::Segment text = sample::TextSegment{"hi"};
    EXPECT_EQ(json::write_text(text), R"({"kind":"text","text":"hi"})");
    EXPECT_EQ(json::to_value(text), json::Value::parse(R"({"kind":"text","text":"hi"})"));
    // The third member, `args`, is empty and is left out of the written step. A bare empty
    // optional, as in the plain enum test, is written as null instead.
    sample::Segment reasoning = sample::ReasoningSegment{{{"a", "t", std::nullopt}}};
    EXPECT_EQ(json::write_text(reasoning), R"({"kind":"reasoning","steps":[{"text":"a","tool":"t"}]})");
    auto back = json::read_text<sample::Segment>(json::write_text(reasoning));
    ASSERT_TRUE(back);
    EXPECT_EQ(std::get<sample::ReasoningSegment>(*back).steps[0].tool, "t");
}

TEST(Untagged, FirstAlternativeThatReadsWins)
{
    // Nothing in the data names the alternative, so the order of declaration decides: each is
    // tried in turn and the first that reads is kept.
    auto single = json::read_text<sample::Chunk>(R"({"parentObjectId":"p","index":1})");
    ASSERT_TRUE(single);
    EXPECT_EQ(single->index(), 0u);
    auto whole = json::read_value<sample::Chunk>(json::Value::parse(R"({"chunks":3})"));
    ASSERT_TRUE(whole);
    EXPECT_EQ(std::get<sample::Whole>(*whole).chunks, 3u);
    // The reasons why single alternatives failed are dropped, and only the name of the enum is
    // reported.
    EXPECT_EQ(value_outcome<sample::Chunk>(R"({"x":1})"), "data did not match any variant of untagged enum Chunk");
    EXPECT_EQ(text_outcome<sample::Chunk>(R"({"x":1})"),
              "data did not match any variant of untagged enum Chunk at line 1 column 7");
    // Broken JSON is reported as such and not as a failed match, because the text must be readable
    // before an alternative can be tried.
    EXPECT_EQ(text_outcome<sample::Chunk>(R"({"x":)"), "EOF while parsing a value at line 1 column 5");
    // Writing adds no tag, so the text has to be told apart by its fields when it is read again.
    EXPECT_EQ(json::write_text(*whole), R"({"chunks":3})");
}
