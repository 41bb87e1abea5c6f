// Records declared from parts: a run of keys spliced into several records,
// and a member that keeps the undeclared keys of the object form.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "test_records.hpp"
#include "test_support.hpp"
#include "json/read.hpp"
#include "json/skipping_list.hpp"
#include "json/write.hpp"

using json_test::buffered_outcome;
using json_test::text_outcome;
using json_test::value_outcome;
using sample::Call;
using sample::Card;
using sample::Notice;
using sample::Shelf;
using sample::Signal;

namespace {

// The record read from the text itself, from its json::Value and from its
// buffered value.
template <class T>
std::vector<T> read_from_every_source(std::string_view text)
{
    // A source that fails is reported and left out while the others are still collected. Callers
    // loop over what is returned, so one bad source does not hide the checks on the rest.
    std::vector<T> out;
    auto from_text = json::read_text<T>(text);
    EXPECT_TRUE(from_text) << from_text.error();
    if (from_text)
        out.push_back(*from_text);
    // The detour through json::Value loses the text order of the keys and any repeats. The text
    // passed in must be well-formed JSON, since only the step from the value to T is checked here.
    auto from_value = json::read_value<T>(json::Value::parse(text));
    EXPECT_TRUE(from_value) << from_value.error();
    if (from_value)
        out.push_back(*from_value);
    // The buffered form keeps members in text order, repeats included, which makes it a separate
    // case from the json::Value above.
    auto buffered = json::read_text<json::Buffered>(text);
    auto from_buffered = json::read_buffered<T>(*buffered);
    EXPECT_TRUE(from_buffered) << from_buffered.error();
    if (from_buffered)
        out.push_back(*from_buffered);
    return out;
}

}  // namespace

// ownerId and revision are declared once and used in two records. They follow id in Card and come
// before it in Shelf, so their positions have to be worked out for each record separately.
TEST(SplicedKeys, KeepTheirPlaceInEachRecord)
{
    EXPECT_EQ(json::match_field<Card>("id"), 0u);
    EXPECT_EQ(json::match_field<Card>("ownerId"), 1u);
    EXPECT_EQ(json::match_field<Card>("revision"), 2u);
    EXPECT_EQ(json::match_field<Card>("legacy"), 3u);
    // An undeclared key yields the count of declared keys, here 4, which is one past the last
    // valid position.
    EXPECT_EQ(json::match_field<Card>("other"), 4u);
    EXPECT_EQ(json::match_field<Shelf>("ownerId"), 0u);
    EXPECT_EQ(json::match_field<Shelf>("id"), 2u);

    // The array form relies on position alone, and the object form lists the same keys in reverse,
    // so a key stored by order of arrival would end up in the wrong member.
    for (const char* text :
         {R"(["c", "o", 3, "old"])", R"({"legacy": "old", "revision": 3, "ownerId": "o", "id": "c"})"}) {
        for (const Card& card : read_from_every_source<Card>(text)) {
            EXPECT_EQ(card.id, "c") << text;
            EXPECT_EQ(card.ownerId, "o") << text;
            EXPECT_EQ(card.revision, 3) << text;
            EXPECT_EQ(card.legacy, "old") << text;
            // legacy is read from both forms yet is missing from the output, so writing a card and
            // reading it back does not restore that key.
            EXPECT_EQ(json::write_text(card), R"({"id":"c","ownerId":"o","revision":3})");
        }
    }
    // Leaving keys out of the input shows two rules for writing: the unset ownerId is omitted,
    // while revision is written even at its default 0.
    EXPECT_EQ(json::write_text(*json::read_text<Card>(R"(["c"])")), R"({"id":"c","revision":0})");
    EXPECT_EQ(json::to_value(Shelf{.ownerId = "o", .id = "s"}),
              json::Value::parse(R"({"id":"s","ownerId":"o","revision":0})"));
}

TEST(SplicedKeys, ArrayFormCountsEveryKey)
{
    // The spliced keys count as elements of their own, so Shelf needs three and not two. The place
    // is the closing bracket, column 8, where the shortage becomes known.
    EXPECT_EQ(text_outcome<Shelf>(R"(["o", 1])"),
              "invalid length 2, expected struct Shelf with 3 elements at line 1 column 8");
    EXPECT_EQ(value_outcome<Shelf>(R"(["o", 1])"), "invalid length 2, expected struct Shelf with 3 elements");
    EXPECT_EQ(text_outcome<Shelf>(R"(["o", 1, "s"])"), "ok");
    // Only id has to be present in Card, so an array that stops after it is complete, unlike the
    // short Shelf above.
    EXPECT_EQ(text_outcome<Card>(R"(["c"])"), "ok");
    // The repeat is caught at the end of the second key, column 37, before its value is read. A
    // spliced key is guarded against repeats just like one declared directly.
    EXPECT_EQ(text_outcome<Shelf>(R"({"id": "s", "ownerId": "o", "ownerId": "p"})"),
              "duplicate field `ownerId` at line 1 column 37");
}

TEST(RestMember, KeepsUndeclaredKeysFromEverySource)
{
    const auto text = R"({"id": "a", "b": [1, {"y": 2, "x": null}], "tool_name": "t", "\u0061": "\u00e9"})";
    for (const Notice& notice : read_from_every_source<Notice>(text)) {
        EXPECT_EQ(notice.id, "a");
        EXPECT_EQ(notice.toolName, "t");
        EXPECT_EQ(notice.extra, json::Value::parse(R"({"a": "é", "b": [1, {"x": null, "y": 2}]})"));
    }
    // With nothing to keep, the member is an empty object and not null.
    for (const Notice& notice : read_from_every_source<Notice>(R"({"id": "a"})")) {
        EXPECT_EQ(notice.extra, json::Value::object());
    }
}

TEST(RestMember, RepeatedKeysAndErrors)
{
    // `x` is undeclared and appears twice. That is no error, in contrast to a declared key: the
    // later value replaces the earlier one as a whole, even though the two differ in type.
    const auto repeated = R"({"x": 1, "id": "a", "x": {"n": 2}})";
    auto from_text = json::read_text<Notice>(repeated);
    ASSERT_TRUE(from_text) << from_text.error();
    EXPECT_EQ(from_text->extra, json::Value::parse(R"({"x": {"n": 2}})"));
    // Buffered still holds both `x` members at this point, so the last-one-wins rule has to be
    // applied by the record reader itself.
    auto from_buffered = json::read_buffered<Notice>(*json::read_text<json::Buffered>(repeated));
    ASSERT_TRUE(from_buffered) << from_buffered.error();
    EXPECT_EQ(from_buffered->extra, from_text->extra);

    struct Case {
        std::string text;
        std::string from_text;
        std::string from_value;
    };
    // The first row repeats one key under two spellings, and the error uses the main one,
    // toolName, at the end of the second spelling, column 40. The second row shows that the
    // member's own name is no key: `extra` is merely undeclared, and id is what is missing. The
    // array form is refused before a byte is consumed, hence column 0.
    const std::vector<Case> cases = {
        {R"({"id": "a", "toolName": "t", "tool_name": "u"})", "duplicate field `toolName` at line 1 column 40",
         "unreadable fixture: duplicate key"},
        {R"({"extra": 1})", "missing field `id` at line 1 column 12", "missing field `id`"},
        {R"({"id": "a", "x": [1, }})", "expected value at line 1 column 22", "unreadable fixture"},
        {R"(["a", "t"])", "invalid type: sequence, expected struct Notice at line 1 column 0",
         "invalid type: sequence, expected struct Notice"},
        {R"("a")", "invalid type: string \"a\", expected struct Notice at line 1 column 3",
         "invalid type: string \"a\", expected struct Notice"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_outcome<Notice>(c.text), c.from_text) << c.text;
        // Such rows have no value to read from, either because the text is broken or because a
        // json::Value cannot show the repeat. Only the text reader is tested on them.
        if (c.from_value.starts_with("unreadable"))
            continue;
        EXPECT_EQ(value_outcome<Notice>(c.text), c.from_value) << c.text;
        EXPECT_EQ(buffered_outcome<Notice>(c.text), c.from_value) << c.text;
    }
}

TEST(RestMember, WritesKeptKeysAfterTheDeclaredOnesInKeyOrder)
{
    // The kept keys are given out of order at both levels. Designated initializers have to follow
    // the order in which the members are declared.
    Notice notice{.id = "a", .toolName = "t", .extra = json::Value::parse(R"({"z": 1, "b": {"d": 1, "c": [true]}})")};
    const auto text = json::write_text(notice);
    EXPECT_EQ(text, R"({"id":"a","toolName":"t","b":{"c":[true],"d":1},"z":1})");
    // The two writers must agree: parsing the written text has to give the same value that
    // to_value builds directly.
    EXPECT_EQ(json::to_value(notice), json::Value::parse(text));

    // Kept keys that a declared key (or its second spelling) writes are not
    // written twice; anything but an object keeps nothing.
    notice.extra = json::Value::parse(R"({"id": "other", "tool_name": "x", "k": null})");
    EXPECT_EQ(json::write_text(notice), R"({"id":"a","toolName":"t","k":null})");
    EXPECT_EQ(json::to_value(notice), json::Value::parse(R"({"id":"a","toolName":"t","k":null})"));
    // Assigning a number replaces the kept object, so from here on the member is no longer an
    // object at all.
    notice.extra = 5;
    EXPECT_EQ(json::write_text(notice), R"({"id":"a","toolName":"t"})");
    EXPECT_EQ(json::to_value(notice), json::Value::parse(R"({"id":"a","toolName":"t"})"));
}

TEST(RestMember, TaggedFamilyKeepsItsTagOut)
{
    // The tag is neither first nor in its main spelling, so the reader has to find it among the
    // other keys and accept `tool_call` for the same alternative. Writing uses `call` and puts the
    // tag first.
    auto read = json::read_text<Signal>(R"({"x": [1], "kind": "tool_call", "id": "s"})");
    ASSERT_TRUE(read) << read.error();
    ASSERT_TRUE(std::holds_alternative<Call>(*read));
    EXPECT_EQ(std::get<Call>(*read).extra, json::Value::parse(R"({"x": [1]})"));
    EXPECT_EQ(json::write_text(*read), R"({"kind":"call","id":"s","x":[1]})");
    // Round trip through a value: if the tag leaked into the kept keys on the way, the two extras
    // would differ.
    auto from_value = json::read_value<Signal>(json::to_value(*read));
    ASSERT_TRUE(from_value) << from_value.error();
    EXPECT_EQ(std::get<Call>(*from_value).extra, std::get<Call>(*read).extra);

    // A record read on its own keeps a "kind" key; written inside the family
    // the tag is the one "kind".
    Signal wrapped = Call{.id = "s", .extra = json::Value::parse(R"({"kind": "other", "y": 2})")};
    EXPECT_EQ(json::write_text(wrapped), R"({"kind":"call","id":"s","y":2})");
    EXPECT_EQ(json::to_value(wrapped), json::Value::parse(R"({"kind":"call","id":"s","y":2})"));

    // The tag names the alternative even in the array form, but a record that keeps undeclared
    // keys has no array form. The refusal comes at the closing bracket, column 13, after the whole
    // array was read.
    EXPECT_EQ(text_outcome<Signal>(R"(["call", "s"])"),
              "invalid type: sequence, expected struct variant Signal::Call at line 1 column 13");
    EXPECT_EQ(value_outcome<Signal>(R"(["call", "s"])"),
              "invalid type: sequence, expected struct variant Signal::Call");
}

// Each element is read on its own, with the whole nesting limit; one that is
// not a T is passed over and counted; the list itself must still be JSON.
TEST(SkippingList, ReadsEachElementOnItsOwnAndCountsTheOnesItPassesOver)
{
    // Wraps the number 1 in the given count of lists, so nested(1) is `[1]` and nested(2) is
    // `[[1]]`.
    auto nested = [](int levels) { return std::string(levels, '[') + "1" + std::string(levels, ']'); };
    using Lists = json::SkippingList<std::vector<int>>;
    // The middle element lies two lists deep, so 2 + 125 = 127 levels stay within the limit of the
    // surrounding text. It is passed over for its type alone, not for its depth.
    auto read = json::read_text<std::vector<Lists>>("[[[1]," + nested(125) + ",[2]]]");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ((*read)[0].size(), 2u);
    EXPECT_EQ((*read)[0].skipped, 1u);  // a list of lists of ints, not of deeper lists

    // nested(127) would reach level 128 if the list around it counted. It is read because counting
    // starts afresh at each element, and nested(128) is one level too many even then.
    auto values = json::read_text<json::SkippingList<json::Value>>("[1," + nested(127) + "," + nested(128) + ",2]");
    ASSERT_TRUE(values) << values.error();
    EXPECT_EQ(values->size(), 3u);  // 127 levels counted from the element are read, 128 are not
    EXPECT_EQ(values->skipped, 1u);

    auto wrong = json::read_text<json::SkippingList<int>>(R"([1,"two",{"x":[]},3.5,4])");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(std::vector<int>(wrong->begin(), wrong->end()), (std::vector<int>{1, 4}));
    // Passed over are the string, the object and 3.5, a fraction that is not cut down to 3.
    EXPECT_EQ(wrong->skipped, 3u);

    // Faults in the list itself are not passed over: text cut short, a missing comma, something
    // other than a list and a trailing comma each fail the whole read.
    for (const char* broken : {"[1,", "[1 2]", "{}", "[1,]"})
        EXPECT_FALSE(json::read_text<json::SkippingList<int>>(broken)) << broken;
}
