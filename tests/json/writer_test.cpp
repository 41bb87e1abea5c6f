// The compact writer: escapes, the float form, key order and write rules,
// and round trips through the readers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "test_records.hpp"
#include "json/format.hpp"
#include "json/read.hpp"
#include "json/readable_text.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

TEST(Writer, WritesDoublesInTheShortestFormThatReadsBackAndNonFiniteOnesAsNull)
{
    struct Case {
        double value;
        std::string text;
    };
    // 1e15 is spelled out and 1e16 is not; likewise 0.00001 is, but 0.000001 is not.
    // 9007199254740993.0 is 2^53 + 1, which a double cannot hold, so the literal itself already is
    // 9007199254740992. 0.1 + 0.2 lands just above 0.3 and needs 17 digits.
    const std::vector<Case> cases = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-123456.789, "-123456.789"},
        {1e15, "1000000000000000.0"},
        {1234567890123456.0, "1234567890123456.0"},
        {12345678901234567.0, "1.2345678901234568e16"},
        {9007199254740993.0, "9007199254740992.0"},
        {1234560000000.0, "1234560000000.0"},
        {1.0000000000000002, "1.0000000000000002"},
        {0.0000125, "0.0000125"},
        {-5e-324, "-5e-324"},
        {1e16, "1e16"},
        {1.5e17, "1.5e17"},
        {0.00001, "0.00001"},
        {0.000001, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json::write_text(c.value), c.text) << c.text;
        // NaN and the infinities are written as null, so there is no number to read back.
        if (std::isfinite(c.value)) {
            auto back = json::read_text<double>(c.text);
            ASSERT_TRUE(back) << c.text;
            EXPECT_EQ(*back, c.value) << c.text;
            // -0.0 == 0.0 holds, so the equality above would miss a lost sign.
            EXPECT_EQ(std::signbit(*back), std::signbit(c.value)) << c.text;
        }
    }
    EXPECT_TRUE(json::to_value(std::nan("")).is_null());
}

TEST(Writer, FloatsInErrorsShowAllDigitsWithoutExponent)
{
    EXPECT_EQ(json::display_float(2.0), "2.0");
    EXPECT_EQ(json::display_float(1e21), "1000000000000000000000.0");
    EXPECT_EQ(json::display_float(1.5e-7), "0.00000015");
    EXPECT_EQ(json::display_float(-0.0), "-0.0");
}

TEST(Writer, EscapesQuotesBackslashesAndControlCharactersAndReadsThemBack)
{
    std::string raw = "q\"b\\s/\b\f\n\r\t\x01\x1f\x7f\xc3\xa9";
    // The slash, DEL and the two non-ASCII bytes pass through; control characters without a short
    // escape get four lowercase hex digits.
    EXPECT_EQ(json::write_text(raw), "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\xc3\xa9\"");
    auto back = json::read_text<std::string>(json::write_text(raw));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, raw);
    EXPECT_EQ(json::describe::string("a\"b\\c\n\x01"), "string \"a\\\"b\\\\c\\n\\u{1}\"");
}

TEST(Writer, StringEscapeTable)
{
    struct Case {
        std::string text;
        std::string written;
    };
    // The second text starts with NUL, so its length of 11 is passed; built from the literal alone
    // it would end up empty.
    const std::vector<Case> cases = {
        {"", R"("")"},
        {std::string("\0\x01\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x1f", 11),
         R"("\u0000\u0001\u0007\b\t\n\u000b\f\r\u000e\u001f")"},
        {"\"\\\"\\", R"("\"\\\"\\")"},
        // Space, slash, tilde and DEL need no escape.
        {" /~\x7f", "\" /~\x7f\""},
        // Line and paragraph separators and invalid UTF-8 are copied as they are.
        {"\xe2\x80\xa8.\xe2\x80\xa9", "\"\xe2\x80\xa8.\xe2\x80\xa9\""},
        {"\xff\xfe\xc3 \xc0\x80\xe2\x80", "\"\xff\xfe\xc3 \xc0\x80\xe2\x80\""},
        {"\xc3\xa9\n\xc3\xa9\"", "\"\xc3\xa9\\n\xc3\xa9\\\"\""},
        {std::string(1000, 'x') + "\t" + std::string(999, 'y'),
         "\"" + std::string(1000, 'x') + "\\t" + std::string(999, 'y') + "\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json::write_text(c.text), c.written) << c.written;
        auto back = json::read_text<std::string>(c.written);
        // Text the reader refuses is passed over; what it accepts has to come back byte for byte.
        if (back) {
            EXPECT_EQ(*back, c.text) << c.written;
        }
    }

    // One byte to escape at every place of clean runs up to several words
    // long, ASCII and not: the scan must neither miss it nor stop early.
    const std::vector<std::pair<char, std::string>> escapes = {
        {'"', "\\\""}, {'\\', "\\\\"}, {'\n', "\\n"}, {'\x1f', "\\u001f"}, {'\0', "\\u0000"}};
    // 57 bytes long, so each size up to 40 is a real prefix. Sizes 4, 11 and 12 end inside a
    // multi-byte character, which the writer must copy all the same. The literal is split after
    // \xa9 because a following d would be taken as another hex digit.
    const std::string clean = "abc\xc3\xa9"
                              "defgh\xe2\x82\xac"
                              "ijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOP";
    for (std::size_t size = 0; size <= 40; ++size) {
        std::string text = clean.substr(0, size);
        ASSERT_EQ(json::write_text(text), "\"" + text + "\"") << size;
        for (std::size_t at = 0; at < size; ++at) {
            for (const auto& [special, escaped] : escapes) {
                std::string with = text;
                with[at] = special;
                ASSERT_EQ(json::write_text(with), "\"" + text.substr(0, at) + escaped + text.substr(at + 1) + "\"")
                    << size << " " << at;
            }
        }
    }
}

TEST(Writer, WritesIntegersExactlyUpToTheLimitsOfTheirType)
{
    EXPECT_EQ(json::write_text(std::int64_t{0}), "0");
    EXPECT_EQ(json::write_text(std::int64_t{-1}), "-1");
    // The magnitude of the minimum, 9223372036854775808, does not fit a positive int64, so a
    // writer that negated the value first would overflow.
    EXPECT_EQ(json::write_text(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(json::write_text(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
    EXPECT_EQ(json::write_text(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    // std::int8_t is a character type on the usual platforms, but has to come out as a number.
    EXPECT_EQ(json::write_text(std::int8_t{-128}), "-128");
    EXPECT_EQ(json::write_text(std::uint16_t{65535}), "65535");
}

namespace {

// A record whose first declared key may be left out, and a key that needs escaping.
struct Sparse {
    std::optional<std::string> first;
    std::string second;
    // The key contains quotes and a newline, so keys need the same escaping as string values and
    // must be unescaped before they are matched on reading.
    std::optional<std::int64_t> quoted;
    static constexpr auto json_form = json::record<Sparse>("Sparse", json::optional("first", &Sparse::first),
                                                           json::required("second", &Sparse::second),
                                                           json::optional("say \"hi\"\n", &Sparse::quoted));
};

}  // namespace

TEST(Writer, MembersAreSeparatedWhicheverComesFirst)
{
    // With first absent, second opens the object and must have no comma before it; a comma tied to
    // the declared position would fail here.
    EXPECT_EQ(json::write_text(Sparse{{}, "b", {}}), R"({"second":"b"})");
    EXPECT_EQ(json::write_text(Sparse{"a", "b", 3}), R"({"first":"a","second":"b","say \"hi\"\n":3})");
    EXPECT_EQ(json::write_text(std::vector<Sparse>{{}, {"a", "", {}}}), R"([{"second":""},{"first":"a","second":""}])");
    auto back = json::read_text<Sparse>(json::write_text(Sparse{"a", "b", 3}));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->quoted, 3);
}

TEST(Writer, ValuesHaveSortedKeysAndRecordsTheirDeclaredOrder)
{
    auto value = json::Value::parse(R"({"b":1,"a":[true,null,1.5,-2,"x"],"B":{}})");
    EXPECT_EQ(json::write_text(value), R"({"B":{},"a":[true,null,1.5,-2,"x"],"b":1})");

    sample::Item item;
    item.id = "i";
    item.title = "T";
    item.status = sample::Status::done;
    item.createdAt = 1;
    item.updatedAt = 2;
    item.tags = {"x"};
    // legacy is read_only, so this text must not show up in the output below.
    item.legacy = "never written";
    item.share = json::Value::parse(R"({"z":1,"a":2})");
    EXPECT_EQ(json::write_text(item),
              R"({"id":"i","title":"T","description":"","status":"done","createdAt":1,"updatedAt":2,)"
              R"("tags":["x"],"share":{"a":2,"z":1},"weight":1.0})");
    // Present but empty: the object appears with three nulls, where before the key was left out.
    item.reminders = sample::Reminders{};
    item.categoryId = "c";
    item.blocks["d"] = sample::IdRef{"b", 3};
    EXPECT_EQ(
        json::write_text(item),
        R"({"id":"i","title":"T","description":"","status":"done","categoryId":"c",)"
        R"("reminders":{"leadMinutes":null,"escalateEveryMinutes":null,"style":null},"createdAt":1,"updatedAt":2,)"
        R"("tags":["x"],"share":{"a":2,"z":1},"weight":1.0,"blocks":{"d":{"id":"b","count":3}}})");

    item.mode = sample::Mode::medium;
    EXPECT_TRUE(json::write_text(item).ends_with(R"("blocks":{"d":{"id":"b","count":3}},"mode":"medium"})"));
    item.mode.reset();

    // Turning the record into a Value loses the declared order at each level: inside blocks, count
    // now precedes id.
    auto as_value = json::to_value(item);
    EXPECT_EQ(json::write_text(as_value),
              R"({"blocks":{"d":{"count":3,"id":"b"}},"categoryId":"c","createdAt":1,"description":"","id":"i",)"
              R"("reminders":{"escalateEveryMinutes":null,"leadMinutes":null,"style":null},"share":{"a":2,"z":1},)"
              R"("status":"done","tags":["x"],"title":"T","updatedAt":2,"weight":1.0})");

    auto back = json::read_text<sample::Item>(json::write_text(item));
    ASSERT_TRUE(back) << back.error();
    // Item has no equality operator, so written texts are compared. legacy is lost in the round
    // trip, which does not show because neither text contains it.
    EXPECT_EQ(json::write_text(*back), json::write_text(item));
    auto from_value = json::read_value<sample::Item>(as_value);
    ASSERT_TRUE(from_value) << from_value.error();
    EXPECT_EQ(json::write_text(*from_value), json::write_text(item));
}

TEST(Writer, BufferedValuesKeepSourceOrderAndRepeats)
{
    const std::string text = R"({"b":1,"a":[-1,2.5,"x\n"],"b":{"z":null,"y":true}})";
    auto buffered = json::read_text<json::Buffered>(text);
    ASSERT_TRUE(buffered);
    EXPECT_EQ(json::write_text(*buffered), text);
    // Converting to Value sorts the keys and merges the repeated b; the later one wins, so 1
    // disappears.
    EXPECT_EQ(json::write_text(json::to_value(*buffered)), R"({"a":[-1,2.5,"x\n"],"b":{"y":true,"z":null}})");
}

TEST(Writer, ObjectKeysSortByBytes)
{
    // Bytes compare as unsigned: 0xC3 sorts after z (0x7A), while as a signed char it would be
    // negative and come before Z.
    auto value = json::read_text<json::Value>("{\"\xc3\xa9\":1,\"z\":2,\"Z\":3,\"\":4}");
    ASSERT_TRUE(value);
    EXPECT_EQ(json::write_text(*value), "{\"\":4,\"Z\":3,\"z\":2,\"\xc3\xa9\":1}");
}

namespace {

// `levels` arrays, each the only element of the one around it, around `inner`.
json::Value nested_arrays(std::size_t levels, json::Value inner = nullptr)
{
    // root is the first level, so the loop adds levels - 1 more: nested_arrays(2, 1) gives [[1]].
    // Passing 0 still gives one array.
    json::Value root = json::Value::array();
    json::Value* innermost = &root;
    for (std::size_t i = 1; i < levels; ++i) {
        innermost->push_back(json::Value::array());
        // Later pushes go into the newest array and not into its parents, so this pointer stays
        // valid as the chain grows.
        innermost = &innermost->back();
    }
    innermost->push_back(std::move(inner));
    return root;
}

}  // namespace

TEST(Writer, ValuesNestedFarBeyondTheReadersLimitAreWrittenWithoutExhaustingTheStack)
{
    constexpr std::size_t levels = 100'000;
    auto deep = nested_arrays(levels, json::Value{{"k", "v"}});
    std::string text = json::write_text(deep);
    EXPECT_EQ(text, std::string(levels, '[') + R"({"k":"v"})" + std::string(levels, ']'));
    EXPECT_EQ(json::nesting_depth(text), levels + 1);

    json::Buffered buffered;
    json::Buffered* innermost = &buffered;
    // Each round turns the current item into an array and steps into a new child; the last child
    // keeps its default kind, which is written as null.
    for (std::size_t i = 0; i < levels; ++i) {
        innermost->kind = json::Buffered::Kind::array;
        innermost = &innermost->items.emplace_back();
    }
    std::string buffered_text;
    json::append_buffered(buffered_text, buffered);
    EXPECT_EQ(buffered_text, std::string(levels, '[') + "null" + std::string(levels, ']'));
    // Taken apart one level at a time: the default destructor would recurse.
    while (!buffered.items.empty()) {
        // Moved out to a local first, because buffered.items owns the child and assigning to
        // buffered replaces that list.
        json::Buffered inner = std::move(buffered.items.front());
        buffered = std::move(inner);
    }
}

TEST(Writer, TextTheReaderWouldRefuseIsRefusedWhenItMustBeReadBack)
{
    // An opaque value inside a record: the record adds its own level.
    sample::Item item;
    item.id = "i";
    // The record's object plus 126 arrays make 127 levels, which the reader accepts; one more
    // array makes 128 and is refused.
    item.share = nested_arrays(126);
    auto readable = json::write_readable_text(item);
    ASSERT_TRUE(readable) << readable.error();
    EXPECT_TRUE(json::read_text<sample::Item>(*readable));

    item.share = nested_arrays(127);
    // write_text has no such limit: it writes the text, and the reader then refuses it.
    EXPECT_FALSE(json::read_text<sample::Item>(json::write_text(item)));
    EXPECT_EQ(json::write_readable_text(item), std::unexpected(std::string("recursion limit exceeded")));
    item.share = nested_arrays(1000);
    EXPECT_EQ(json::write_readable_text(item), std::unexpected(std::string("recursion limit exceeded")));

    // Brackets inside strings do not count, even after an escaped quote. The depth comes from the
    // outer array and the two in [[]], so 1 + 2 = 3.
    EXPECT_EQ(json::nesting_depth(R"(["[[[", {"a": "\"{{"}, [[]]])"), 3u);
}

TEST(Writer, AsciiOnlyTextIsTheSameJson)
{
    struct Case {
        std::string text;
        std::string ascii;
    };
    // A code point above U+FFFF becomes a surrogate pair: U+1F642 minus 0x10000 is 0xF642, whose
    // top bits 0x3D give d83d and low ten bits 0x242 give de42. U+FFFF still fits in one escape,
    // and U+10FFFF, the largest, gives dbff and dfff.
    const std::vector<Case> cases = {
        {R"(["plain",1,{"a":null}])", R"(["plain",1,{"a":null}])"},
        {"[\"caf\xC3\xA9\"]", R"(["caf\u00e9"])"},
        {"{\"\xC3\xBC\":\"\xE2\x98\x95\"}", R"({"\u00fc":"\u2615"})"},
        {"[\"\xF0\x9F\x99\x82!\"]", R"(["\ud83d\ude42!"])"},
        {"[\"\xEF\xBF\xBF\xF4\x8F\xBF\xBF\"]", R"(["\uffff\udbff\udfff"])"},
        // Escapes already in the text stay as they are.
        {"[\"a\\\"\\u00e9\xC3\xA9\"]", R"(["a\"\u00e9\u00e9"])"},
    };
    for (const auto& [text, ascii] : cases) {
        EXPECT_EQ(json::ascii_only(text), ascii) << text;
        EXPECT_EQ(json::Value::parse(json::ascii_only(text)), json::Value::parse(text)) << text;
    }
}
