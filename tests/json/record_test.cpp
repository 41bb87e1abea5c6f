// Records read from JSON text, from a json::Value and from a buffered value:
// object and array forms, kinds of key, the order of checks and error texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_records.hpp"
#include "test_support.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

using json_test::buffered_outcome;
using json_test::text_outcome;
using json_test::value_outcome;
using sample::IdRef;
using sample::Item;

namespace {

// Holds one text and the outcome expected from each of the three sources. Only from_text carries a
// line and column. The other two are kept apart because a json::Value has already dropped repeated
// keys, while a buffered value still has them.
struct SourceCase {
    std::string text;
    std::string from_text;
    std::string from_value;
    std::string from_buffered;
};

// T cannot be deduced from the rows, so callers name the record explicitly. Each row runs against
// all three sources, and the prefix in the message says which of them disagreed.
template <class T>
void expect_sources(const std::vector<SourceCase>& cases)
{
    for (const auto& c : cases) {
        EXPECT_EQ(text_outcome<T>(c.text), c.from_text) << "text: " << c.text;
        EXPECT_EQ(value_outcome<T>(c.text), c.from_value) << "value: " << c.text;
        EXPECT_EQ(buffered_outcome<T>(c.text), c.from_buffered) << "buffered: " << c.text;
    }
}

}  // namespace

TEST(Record, ReadsObjectAndArrayFormsAlike)
{
    // The object carries the undeclared key `extra` with a nested value, which must be skipped as
    // a whole for the record to be read.
    auto from_object = json::read_text<IdRef>(R"({"id": "a", "count": 5, "extra": [1, {"x": null}]})");
    auto from_array = json::read_text<IdRef>(R"(["a", 5])");
    ASSERT_TRUE(from_object) << from_object.error();
    ASSERT_TRUE(from_array) << from_array.error();
    EXPECT_EQ(from_object->id, "a");
    EXPECT_EQ(from_object->count, 5);
    EXPECT_EQ(from_array->id, "a");
    EXPECT_EQ(from_array->count, 5);
    // One list mixes both forms, so the choice between array and object has to be made for each
    // element and not once for the list.
    auto list = json::read_value<std::vector<IdRef>>(json::Value::parse(R"([["a", 1], {"id": "b", "count": 2}])"));
    ASSERT_TRUE(list) << list.error();
    EXPECT_EQ((*list)[1].id, "b");
}

TEST(Record, ErrorsDifferBySourceWhereTheRulesSaySo)
{
    // In the first row the text reader meets the surplus 6 at column 10 and calls it trailing,
    // while the other two know the full length, 3, and report that. A repeated `id` is an error
    // from text and from the buffer but "ok" from a json::Value, which holds one `id` only. For
    // `{"id": [1]` the place is column 7, just before the bracket, because a list is refused
    // without being entered. A string or number is refused after it was read.
    expect_sources<IdRef>({
        {R"(["a", 5, 6])", "trailing characters at line 1 column 10",
         "invalid length 3, expected fewer elements in array", "invalid length 3, expected 2 elements in sequence"},
        {R"(["a", 5, ])", "trailing comma at line 1 column 10",
         "unreadable fixture: trailing comma at line 1 column 10",
         "unreadable fixture: trailing comma at line 1 column 10"},
        {R"(["a"])", "invalid length 1, expected struct IdRef with 2 elements at line 1 column 5",
         "invalid length 1, expected struct IdRef with 2 elements",
         "invalid length 1, expected struct IdRef with 2 elements"},
        {R"([])", "invalid length 0, expected struct IdRef with 2 elements at line 1 column 2",
         "invalid length 0, expected struct IdRef with 2 elements",
         "invalid length 0, expected struct IdRef with 2 elements"},
        {R"({"id": "a", "id": "b", "count": 1})", "duplicate field `id` at line 1 column 16", "ok",
         "duplicate field `id`"},
        {R"({"id": "a", "count": 2.0})", "invalid type: floating point `2.0`, expected i64 at line 1 column 24",
         "invalid type: floating point `2.0`, expected i64", "invalid type: floating point `2.0`, expected i64"},
        {R"({"id": "a", "count": "2"})", "invalid type: string \"2\", expected i64 at line 1 column 24",
         "invalid type: string \"2\", expected i64", "invalid type: string \"2\", expected i64"},
        {R"({"id": "a", "count": 1e3})", "invalid type: floating point `1000.0`, expected i64 at line 1 column 24",
         "invalid type: floating point `1000.0`, expected i64", "invalid type: floating point `1000.0`, expected i64"},
        {R"({"count": 1})", "missing field `id` at line 1 column 12", "missing field `id`", "missing field `id`"},
        {R"({})", "missing field `id` at line 1 column 2", "missing field `id`", "missing field `id`"},
        {R"({"ID": "a", "count": 1})", "missing field `id` at line 1 column 23", "missing field `id`",
         "missing field `id`"},
        {"null", "invalid type: null, expected struct IdRef at line 1 column 4",
         "invalid type: null, expected struct IdRef", "invalid type: null, expected struct IdRef"},
        {"5", "invalid type: integer `5`, expected struct IdRef at line 1 column 1",
         "invalid type: integer `5`, expected struct IdRef", "invalid type: integer `5`, expected struct IdRef"},
        {R"("x")", "invalid type: string \"x\", expected struct IdRef at line 1 column 3",
         "invalid type: string \"x\", expected struct IdRef", "invalid type: string \"x\", expected struct IdRef"},
        {R"({"id": [1], "count": 1})", "invalid type: sequence, expected a string at line 1 column 7",
         "invalid type: sequence, expected a string", "invalid type: sequence, expected a string"},
    });
}

// Values are checked as they are met, and missing keys only once the input has ended. In the first
// row the wrong title is reported even though id is missing too.
TEST(Record, BadValueWinsOverMissingKeyAndOrderFollowsTheSource)
{
    // Text meets keys as written; a json::Value meets them in key order.
    expect_sources<Item>({
        {R"({"title": 5, "createdAt": "x"})", "invalid type: integer `5`, expected a string at line 1 column 11",
         "invalid type: string \"x\", expected i64", "invalid type: integer `5`, expected a string"},
        {R"({"updatedAt": 1})", "missing field `id` at line 1 column 16", "missing field `id`", "missing field `id`"},
        {R"({"id": "a", "updatedAt": 1})", "missing field `title` at line 1 column 27", "missing field `title`",
         "missing field `title`"},
    });
}

// Shows which kinds of key accept null, which accept any string, and which may be left out.
TEST(Record, KindsOfKey)
{
    // Being optional and accepting null are separate rules. categoryId, reminders and share take
    // null, while tags and description may be absent but refuse it. In the last row the four nulls
    // fill status to done, so that 1 and 2 land on createdAt and updatedAt, and the remaining
    // positions are left off.
    expect_sources<Item>({
        {R"({"id":"a","title":"t","createdAt":1,"updatedAt":2,"categoryId":null,"reminders":null,"share":null})", "ok",
         "ok", "ok"},
        {R"({"id":"a","title":"t","createdAt":1,"updatedAt":2,"tags":null})",
         "invalid type: null, expected a sequence at line 1 column 61", "invalid type: null, expected a sequence",
         "invalid type: null, expected a sequence"},
        {R"({"id":"a","title":"t","createdAt":1,"updatedAt":2,"description":null})",
         "invalid type: null, expected a string at line 1 column 68", "invalid type: null, expected a string",
         "invalid type: null, expected a string"},
        {R"({"id":"a","title":"t","createdAt":1,"updatedAt":2,"reminders":"x"})",
         "invalid type: string \"x\", expected struct Reminders at line 1 column 65",
         "invalid type: string \"x\", expected struct Reminders",
         "invalid type: string \"x\", expected struct Reminders"},
        {R"({"id":"a","title":"t","createdAt":1,"updatedAt":2,"status":5})",
         "invalid type: integer `5`, expected a string at line 1 column 60",
         "invalid type: integer `5`, expected a string", "invalid type: integer `5`, expected a string"},
        {R"({"id":"a","title":"t","createdAt":1,"updatedAt":2,"blocks":{"d":["x",1],"e":{"id":"y","count":2}}})", "ok",
         "ok", "ok"},
        {R"({"id":"a","title":"t","createdAt":1,"updatedAt":2,"blocks":{"d":"x"}})",
         "invalid type: string \"x\", expected struct IdRef at line 1 column 67",
         "invalid type: string \"x\", expected struct IdRef", "invalid type: string \"x\", expected struct IdRef"},
        // Array form: the optional keys before createdAt may be left out, so
        // the error names createdAt's position, not the array's length.
        {R"(["a","t","d"])", "invalid length 7, expected struct Item with 15 elements at line 1 column 13",
         "invalid length 7, expected struct Item with 15 elements",
         "invalid length 7, expected struct Item with 15 elements"},
        {R"(["a","t","d",null,null,null,null,1,2])", "ok", "ok", "ok"},
    });

    // Sets a few keys and leaves the rest to their defaults. share is a free-form value that must
    // come through unchanged, weight is an integer read into a double, and status is a string that
    // names no known state.
    auto item = json::read_text<Item>(
        R"({"id":"a","title":"t","createdAt":1,"updatedAt":2,"share":{"b":[1,{"c":null}]},"weight":2,"status":"bogus"})");
    ASSERT_TRUE(item) << item.error();
    EXPECT_EQ(item->description, "");
    EXPECT_EQ(item->status, sample::Status::todo);
    EXPECT_FALSE(item->categoryId);
    EXPECT_EQ(item->weight, 2.0);
    // Ends the test if share is empty, because the next line dereferences it.
    ASSERT_TRUE(item->share);
    EXPECT_EQ(item->share->dump(), R"({"b":[1,{"c":null}]})");

    auto lenient = json::read_value<Item>(
        json::Value::parse(R"({"id":"a","title":"t","createdAt":1,"updatedAt":2,"status":"done"})"));
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->status, sample::Status::done);
    // Matching is exact, so `Done` with a capital is as unknown as the empty string. Null is
    // tolerated too, although other keys with a default refuse it.
    for (const char* spelling : {"null", "\"\"", "\"Done\""}) {
        auto kept = json::read_text<Item>(
            std::string(R"({"id":"a","title":"t","createdAt":1,"updatedAt":2,"status":)") + spelling + "}");
        ASSERT_TRUE(kept) << spelling;
        EXPECT_EQ(kept->status, sample::Status::todo) << spelling;
    }
}

// The second key may be missing from the object form, yet the array form needs its place filled,
// with null if there is no value. An array of one element is therefore too short, while the object
// with only a name is fine.
TEST(Record, OptionalKeyThatMustStandInTheArrayForm)
{
    expect_sources<sample::Pair>({
        {R"(["n"])", "invalid length 1, expected struct Pair with 2 elements at line 1 column 5",
         "invalid length 1, expected struct Pair with 2 elements",
         "invalid length 1, expected struct Pair with 2 elements"},
        {R"(["n", null])", "ok", "ok", "ok"},
        {R"({"name": "n"})", "ok", "ok", "ok"},
    });
}

TEST(Record, DefaultedAsAWhole)
{
    // Settings has no required key, so even the empty array is complete. For IdRef the same text
    // is an error about length 0.
    for (const char* text : {"{}", "[]"}) {
        auto settings = json::read_text<sample::Settings>(text);
        ASSERT_TRUE(settings) << text;
        EXPECT_EQ(settings->shortcut, "Control+Alt+Space");
        EXPECT_EQ(settings->speed, 1.0);
        EXPECT_EQ(settings->languageHint, "");
    }
    // Giving a single key changes that member alone. The integer 2 is taken as the double 2.0.
    auto faster = json::read_value<sample::Settings>(json::Value::parse(R"({"speed": 2})"));
    ASSERT_TRUE(faster);
    EXPECT_EQ(faster->speed, 2.0);
    // Defaults stand in for absent keys only. A key that is present with null is still held to its
    // type.
    EXPECT_EQ(value_outcome<sample::Settings>(R"({"shortcut": null})"), "invalid type: null, expected a string");
    // Falling back to defaults does not loosen the upper bound: a fourth element is one too many
    // and is refused instead of ignored.
    EXPECT_EQ(value_outcome<sample::Settings>(R"(["", "x", 1, 4])"),
              "invalid length 4, expected fewer elements in array");
}

TEST(Record, ReadsIntegersOnlyInRangeAndRefusesFractionsStringsAndBooleans)
{
    // The same text is read as the narrowest unsigned type and as the widest signed one, so a row
    // can separate a value that is out of range from one of the wrong kind.
    struct Case {
        std::string text;
        std::string as_u8;
        std::string as_i64;
    };
    // "Invalid value" means an integer outside the range, and "invalid type" means not an integer
    // at all. The notation decides, not the amount: 25e1 is 250 and would fit u8, yet its exponent
    // makes it a float, just as 1.0 is one. For i64 the edge runs between 9223372036854775807,
    // accepted, and 9223372036854775808, refused. Floats are named without an exponent, so 1e-7
    // appears as 0.0000001.
    const std::vector<Case> cases = {
        {"255", "ok", "ok"},
        {"300", "invalid value: integer `300`, expected u8", "ok"},
        {"-1", "invalid value: integer `-1`, expected u8", "ok"},
        {"1.5", "invalid type: floating point `1.5`, expected u8", "invalid type: floating point `1.5`, expected i64"},
        {"1.0", "invalid type: floating point `1.0`, expected u8", "invalid type: floating point `1.0`, expected i64"},
        {"-0", "ok", "ok"},
        {"999999999999999999", "invalid value: integer `999999999999999999`, expected u8", "ok"},
        {"9223372036854775807", "invalid value: integer `9223372036854775807`, expected u8", "ok"},
        {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected u8",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"18446744073709551615", "invalid value: integer `18446744073709551615`, expected u8",
         "invalid value: integer `18446744073709551615`, expected i64"},
        {"25e1", "invalid type: floating point `250.0`, expected u8",
         "invalid type: floating point `250.0`, expected i64"},
        {"\"2\"", "invalid type: string \"2\", expected u8", "invalid type: string \"2\", expected i64"},
        {"true", "invalid type: boolean `true`, expected u8", "invalid type: boolean `true`, expected i64"},
        {"1e-7", "invalid type: floating point `0.0000001`, expected u8",
         "invalid type: floating point `0.0000001`, expected i64"},
    };
    for (const auto& c : cases) {
        // Value errors carry no place; the text adds it.
        EXPECT_EQ(value_outcome<std::vector<std::uint8_t>>("[" + c.text + "]"), c.as_u8) << c.text;
        EXPECT_EQ(value_outcome<std::vector<std::int64_t>>("[" + c.text + "]"), c.as_i64) << c.text;
        auto text = text_outcome<std::vector<std::int64_t>>("[" + c.text + "]");
        // Success must match exactly, and a failure must start with the value error followed by a
        // place. The column is not compared because it varies with the length of the number.
        EXPECT_TRUE(text == "ok" ? c.as_i64 == "ok" : text.starts_with(c.as_i64 + " at line 1 column ")) << text;
    }
    // -0 must pass as the integer 0, although a leading minus usually means a negative value. It
    // is read here straight from text, and further down by way of a json::Value.
    EXPECT_EQ(json::read_text<std::int64_t>("-0"), 0);
    EXPECT_EQ(json::read_text<std::int64_t>("999999999999999999"), 999999999999999999);
    // A leading zero is refused inside a typed list too. The fault lies at the digit after it:
    // bracket, 0, comma, 0, then the 1 at column 5.
    EXPECT_EQ(text_outcome<std::vector<std::int64_t>>("[0,01]"), "invalid number at line 1 column 5");
    EXPECT_EQ(json::read_value<std::int64_t>(*json::read_text<json::Value>("-0")), 0);
    // Wider than 64 bits: still an integer out of range, named by its digits.
    for (auto [text, error] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"18446744073709551616",
              "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 20"},
             {"-9223372036854775809",
              "invalid value: integer `-9223372036854775809`, expected u64 at line 1 column 20"},
             {"123456789012345678901234567890",
              "invalid value: integer `123456789012345678901234567890`, expected u64 at line 1 column 30"},
         }) {
        // These numbers fit no 64-bit type, so the message has to quote the digits from the text
        // instead of a converted value. The column equals the count of characters, 20 for the
        // first two and 30 for the last.
        EXPECT_EQ(text_outcome<std::uint64_t>(text), error);
    }
    // With a string expected the wording turns to "invalid type", but the number is still called
    // an integer and quoted in full. The bracket in front moves the column from 20 to 21.
    EXPECT_EQ(text_outcome<std::vector<std::string>>("[18446744073709551616]"),
              "invalid type: integer `18446744073709551616`, expected a string at line 1 column 21");
    // A double target accepts the same digits. 18446744073709551616 is 2^64, which a double holds
    // exactly, so the comparison needs no tolerance.
    EXPECT_EQ(json::read_text<double>("18446744073709551616"), 18446744073709551616.0);
    // Integers, fractions and negatives may be mixed in a list of doubles. Quoted digits, tried
    // just below, are not converted.
    auto floats = json::read_text<std::vector<double>>("[1, 2.5, -3]");
    ASSERT_TRUE(floats);
    EXPECT_EQ(*floats, (std::vector<double>{1.0, 2.5, -3.0}));
    EXPECT_EQ(value_outcome<std::vector<double>>(R"(["1"])"), "invalid type: string \"1\", expected f64");
}

TEST(Record, ListsAreAllOrNothing)
{
    // The first element is valid, but the bad second one fails the whole list and no partial
    // result is returned.
    EXPECT_EQ(value_outcome<std::vector<IdRef>>(R"([{"id":"a","count":1}, 5])"),
              "invalid type: integer `5`, expected struct IdRef");
    EXPECT_EQ(text_outcome<std::vector<IdRef>>(
                  "[{\"id\":\"a\",\"count\":1},\n {\"id\":\"b\",\"count\":2},\n {\"id\":\"c\"}]"),
              "missing field `count` at line 3 column 11");
    EXPECT_EQ(value_outcome<std::vector<std::string>>("null"), "invalid type: null, expected a sequence");
    EXPECT_EQ(text_outcome<std::vector<std::string>>("[]"), "ok");

    json::Value many = json::Value::array();
    // A list this long makes a lost or misplaced element show in the size or in the last entry,
    // s99999.
    for (int i = 0; i < 100000; ++i)
        many.push_back("s" + std::to_string(i));
    auto strings = json::read_value<std::vector<std::string>>(many);
    ASSERT_TRUE(strings);
    EXPECT_EQ(strings->size(), 100000u);
    EXPECT_EQ(strings->back(), "s99999");

    // Empty and repeated strings count as elements like others. The list neither drops blanks nor
    // removes duplicates.
    auto kept = json::read_text<std::vector<std::string>>(R"(["x", "", "x"])");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 3u);
}

TEST(Record, ListsSizedFromTheirFirstElementsKeepEveryElement)
{
    // The text's own list takes room from its first elements: later elements
    // much longer or much shorter than those must all arrive, and room taken
    // for short first elements followed by one long one is given back.
    auto list_of = [](std::size_t count, auto element) {
        // Calls element with each index and joins the results with commas and no spaces. That
        // matches what write_text produces, so the text itself can serve as the expected output
        // later.
        std::string text = "[";
        for (std::size_t i = 0; i < count; ++i)
            text += (i ? "," : "") + element(i);
        return text + "]";
    };
    auto quoted = [](std::string text) { return "\"" + text + "\""; };
    const std::string long_text(100000, 'x');
    // The first eight elements mislead on purpose. In the first text they are empty and later ones
    // reach 49 bytes, in the second they have 200 bytes and the rest none, and in the third eight
    // empty strings are followed by one of 100000 bytes.
    const std::vector<std::string> texts = {
        list_of(1000, [&](std::size_t i) { return quoted(i < 8 ? "" : std::string(i % 50, 'y')); }),
        list_of(1000, [&](std::size_t i) { return quoted(i < 8 ? std::string(200, 'z') : ""); }),
        list_of(9, [&](std::size_t i) { return quoted(i < 8 ? "" : long_text); }),
    };
    for (const auto& text : texts) {
        auto read = json::read_text<std::vector<std::string>>(text);
        ASSERT_TRUE(read) << read.error();
        // Writing the list back and comparing it with the input checks the count, the order and
        // the content of the elements in one step.
        EXPECT_EQ(json::write_text(*read), text);
        // Bounds the spare slots that stay allocated. For the third text with its nine elements
        // the limit is 4 * 9 + 8 = 44, although the text has more than 100000 bytes, so room
        // guessed from the length of the text must not be kept.
        EXPECT_LE(read->capacity(), 4 * read->size() + 8);
    }

    // Lists inside records inside the text's list are read the ordinary way.
    auto records = json::read_text<std::vector<Item>>(list_of(20, [](std::size_t i) {
        // updatedAt carries the index, so the last of the 20 records must show 19. The tags put a
        // list inside each record of the outer list.
        return R"({"id":"a","title":"t","createdAt":1,"updatedAt":)" + std::to_string(i) + R"(,"tags":["a","b"]})";
    }));
    ASSERT_TRUE(records) << records.error();
    ASSERT_EQ(records->size(), 20u);
    EXPECT_EQ(records->back().updatedAt, 19);
    EXPECT_EQ(records->back().tags, (std::vector<std::string>{"a", "b"}));
}

TEST(Record, MapsTakeTextKeysAndReportValueErrors)
{
    using Fields = std::map<std::string, std::string>;
    // An error in a map's value is reported in the same words as for a plain string and does not
    // name the key.
    EXPECT_EQ(value_outcome<Fields>(R"({"a": 1})"), "invalid type: integer `1`, expected a string");
    EXPECT_EQ(value_outcome<Fields>(R"({})"), "ok");
    // A map has an object form only, unlike a record, so even an empty array is refused.
    EXPECT_EQ(value_outcome<Fields>(R"([])"), "invalid type: sequence, expected a map");
    // Map keys are data and not declared fields, so a repeat is no "duplicate field" error. The
    // later entry replaces the earlier one.
    auto last = json::read_text<Fields>(R"({"a": "1", "a": "2"})");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->at("a"), "2");
}

TEST(Record, KeysInAnyOrderWithGapsUnknownsAndRepeats)
{
    // Written out of declared order, with keys left out and an undeclared one
    // between: every key still lands in its own member.
    auto item = json::read_text<Item>(
        R"({"updatedAt":2,"tags":["x"],"extra":[1],"id":"a","weight":3,"createdAt":1,"title":"t","categoryId":"c"})");
    ASSERT_TRUE(item) << item.error();
    // The keys arrive in an order unrelated to the declared one, and the undeclared `extra` with
    // its list sits between them. Checking the members one by one shows whether a value slipped
    // into a neighbour.
    EXPECT_EQ(item->id, "a");
    EXPECT_EQ(item->title, "t");
    EXPECT_EQ(item->createdAt, 1);
    EXPECT_EQ(item->updatedAt, 2);
    EXPECT_EQ(item->categoryId, "c");
    EXPECT_EQ(item->weight, 3.0);
    EXPECT_EQ(item->tags, std::vector<std::string>{"x"});
    // A key repeated after the search went round, and one repeated right away.
    EXPECT_EQ(text_outcome<Item>(R"({"title":"t","updatedAt":2,"id":"a","title":"u"})"),
              "duplicate field `title` at line 1 column 43");
    // The repeat follows the first use directly and is caught at the end of the second key, column
    // 14, so its value `b` is never looked at.
    EXPECT_EQ(text_outcome<Item>(R"({"id":"a","id":"b"})"), "duplicate field `id` at line 1 column 14");
}

TEST(Record, CompactTextReadsAsAnyOtherSpelling)
{
    // Text as the writer writes it takes a shorter way; keys spelled otherwise,
    // near misses, repeats and text cut short must read or fail just the same.
    struct Case {
        std::string text;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {R"({"id":"i","title":"T","createdAt":1,"updatedAt":2})", "ok"},
        {R"({"id":"i","titles":"x","title":"T","createdAt":1,"updatedAt":2})", "ok"},
        {R"({"\u0069d":"i","title":"T","createdAt":1,"updatedAt":2})", "ok"},
        {R"({ "id":"i" ,"title" :"T","createdAt":1,"updatedAt":2})", "ok"},
        {R"({"id":"i","title":"T","createdAt":1,"updatedAt":2,"id":"j"})", "duplicate field `id` at line 1 column 54"},
        {R"({"id":"i","title":"T","createdAt":1,"updatedAt":2,"title":"U"})",
         "duplicate field `title` at line 1 column 57"},
        {R"({"id":"i","title":"T","createdAt":1,"updatedAt":2,})", "trailing comma at line 1 column 51"},
        {R"({"id":"i","title":"T","createdAt":1,"updatedAt":2)", "EOF while parsing an object at line 1 column 49"},
        {R"({"id":"i","title":)", "EOF while parsing a value at line 1 column 18"},
        {R"({"id":"i","title")", "EOF while parsing an object at line 1 column 17"},
        {R"({"id":"i","titl)", "EOF while parsing a string at line 1 column 15"},
        {R"({"id":"i",)", "EOF while parsing a value at line 1 column 10"},
        {R"({"id":)", "EOF while parsing a value at line 1 column 6"},
        {R"({"id")", "EOF while parsing an object at line 1 column 5"},
        {R"({"i)", "EOF while parsing a string at line 1 column 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_outcome<Item>(c.text), c.outcome) << c.text;
    // "ok" alone would not show that `titles` was skipped. Had its value been taken for title, the
    // member would hold `x` at some point, so the final content is checked as well.
    auto item = json::read_text<Item>(cases[1].text);
    ASSERT_TRUE(item) << item.error();
    EXPECT_EQ(item->title, "T");
}

TEST(Record, KeysThatDifferInOneByteAreUndeclared)
{
    // Keys of every length from 2 to 11 bytes, each changed at each place.
    const std::vector<std::string> keys = {"id",        "title",  "description", "status",    "categoryId",
                                           "reminders", "done",   "createdAt",   "updatedAt", "tags",
                                           "share",     "weight", "blocks",      "legacy",    "mode"};
    // The result for an unknown key is taken from the matcher itself, so the comparisons below
    // need no fixed number.
    const std::size_t undeclared = json::match_field<Item>("no such key");
    for (std::size_t index = 0; index < keys.size(); ++index) {
        EXPECT_EQ(json::match_field<Item>(keys[index]), index);
        for (std::size_t at = 0; at < keys[index].size(); ++at) {
            std::string changed = keys[index];
            // Flipping this bit switches the case of an ASCII letter, `id` becoming `Id` and then
            // `iD`. Exactly one byte changes while the length stays the same, so a match on length
            // and a few bytes would be caught.
            changed[at] ^= 0x20;
            EXPECT_EQ(json::match_field<Item>(changed), undeclared) << changed;
        }
        // Together with the next check this covers keys one byte too long and one byte too short,
        // where the bytes that remain all agree with the declared key.
        EXPECT_EQ(json::match_field<Item>(keys[index] + "s"), undeclared);
        EXPECT_EQ(json::match_field<Item>(keys[index].substr(1)), undeclared);
    }
}

TEST(Record, KeyMatcherAndExpectation)
{
    EXPECT_EQ(json::match_field<IdRef>("id"), 0u);
    EXPECT_EQ(json::match_field<IdRef>("count"), 1u);
    // Case and trailing spaces count, so both spellings are undeclared and yield 2, the number of
    // keys IdRef declares.
    EXPECT_EQ(json::match_field<IdRef>("ID"), 2u);
    EXPECT_EQ(json::match_field<IdRef>("id "), 2u);
    // This name is what error messages put after "expected". A plain record gives its own name,
    // and an alternative of a tagged family gives the family and the alternative, which need not
    // match the name of the C++ type.
    EXPECT_EQ(json::expecting<IdRef>(), "struct IdRef");
    EXPECT_EQ(json::expecting<sample::TextSegment>(), "struct variant Segment::Text");
}

TEST(Record, OptionalSubRecords)
{
    using Maybe = std::optional<sample::Reminders>;
    // Spaces on either side of the literal must not stop it from being taken as an empty optional.
    EXPECT_EQ(text_outcome<Maybe>("  null  "), "ok");
    EXPECT_EQ(text_outcome<Maybe>("nul"), "EOF while parsing a value at line 1 column 3");
    EXPECT_EQ(text_outcome<Maybe>("nulx"), "expected ident at line 1 column 4");
    // `false` is read to its end before it is refused, hence column 5. The message names the
    // record and does not mention that null would have been accepted.
    EXPECT_EQ(text_outcome<Maybe>("false"),
              "invalid type: boolean `false`, expected struct Reminders at line 1 column 5");
    EXPECT_EQ(value_outcome<Maybe>("false"), "invalid type: boolean `false`, expected struct Reminders");
    // An empty object is a record that is present with nothing set, which differs from null. The
    // outer optional is therefore filled while style inside it stays empty.
    auto empty = json::read_text<Maybe>("{}");
    ASSERT_TRUE(empty && *empty);
    EXPECT_FALSE((*empty)->style);
    // The array form also works behind an optional. Null in the middle fills its position, so that
    // `loud` still reaches style as the third element.
    auto positional = json::read_value<Maybe>(json::Value::parse(R"([[5, 10], null, "loud"])"));
    ASSERT_TRUE(positional && *positional);
    EXPECT_EQ((*positional)->leadMinutes, (std::vector<std::int64_t>{5, 10}));
    EXPECT_EQ((*positional)->style, "loud");
}

TEST(Record, ValueErrorsHaveNoPlace) { EXPECT_EQ(value_outcome<IdRef>(R"({"count": 1})"), "missing field `id`"); }
