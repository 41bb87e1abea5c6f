// The syntax of JSON text: every error text of the reader with its line and
// column, the nesting limit, and the number rules.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "json/read.hpp"

using json_test::text_outcome;

namespace {

// One row pairs a JSON text with the exact string text_outcome must return for it. A change in the
// wording or in the reported place therefore fails the row just as a change in acceptance would.
struct SyntaxCase {
    std::string text;
    std::string outcome;
};

}  // namespace

// The table runs through two untyped targets, json::Value and json::Buffered, and both must give
// the same words and the same place. A change to how one of them reads text has to keep the other
// in step.
TEST(ReaderSyntax, EveryFaultHasItsTextAndPlace)
{
    const std::vector<SyntaxCase> cases = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"[1,2", "EOF while parsing a list at line 1 column 4"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"trux", "expected ident at line 1 column 4"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"[x]", "expected value at line 1 column 2"},
        {"+1", "expected value at line 1 column 1"},
        {"\"\\q\"", "invalid escape at line 1 column 3"},
        {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
        {"\"\\uG234\"", "invalid escape at line 1 column 4"},
        {"\"\\uD800\\u0G00\"", "invalid escape at line 1 column 11"},
        {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
        {"01", "invalid number at line 1 column 2"},
        {"-x", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"1.x", "invalid number at line 1 column 3"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1ex", "invalid number at line 1 column 3"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1e400", "number out of range at line 1 column 5"},
        {"[1e999999999999999999]", "number out of range at line 1 column 21"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
        {"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 5"},
        {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\\uD800x\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"1 2", "trailing characters at line 1 column 3"},
        {"[\n  1,\n  x]", "expected value at line 3 column 3"},
        {"{} x", "trailing characters at line 1 column 4"},
    };
    // The text is streamed into each failure message because the rows share one assertion line and
    // could not be told apart otherwise.
    for (const auto& c : cases) {
        EXPECT_EQ(text_outcome<json::Value>(c.text), c.outcome) << "text: " << c.text;
        EXPECT_EQ(text_outcome<json::Buffered>(c.text), c.outcome) << "text: " << c.text;
    }
}

// These faults also occur in the untyped table, but here the target is a typed list of integers.
// It must word them the same way and name the same columns.
TEST(ReaderSyntax, ListsReportTheirOwnFaults)
{
    EXPECT_EQ(text_outcome<std::vector<std::int64_t>>("[] x"), "trailing characters at line 1 column 4");
    EXPECT_EQ(text_outcome<std::vector<std::int64_t>>("[1,]"), "trailing comma at line 1 column 4");
    EXPECT_EQ(text_outcome<std::vector<std::int64_t>>("[1 2]"), "expected `,` or `]` at line 1 column 4");
    // The literal is consumed before its type is refused, so the column is 4, the last byte of
    // `null`, and not the place where the value starts.
    EXPECT_EQ(text_outcome<std::vector<std::int64_t>>("null"),
              "invalid type: null, expected a sequence at line 1 column 4");
    // Empty text is a missing value, not a missing list, so the message speaks of a value and the
    // column stays 0.
    EXPECT_EQ(text_outcome<std::vector<std::int64_t>>(""), "EOF while parsing a value at line 1 column 0");
}

// The limit guards against text that nests without end. The tests pin both sides of it: 127 levels
// are read, and the opening byte of level 128 is refused before anything inside it is looked at.
TEST(ReaderSyntax, NestingStopsAtTheHundredTwentyEighthLevel)
{
    // Builds depth opening bytes followed by depth closing bytes, so nested(2, '[', ']') is
    // `[[]]`. The innermost list is empty, and the count of levels equals depth.
    auto nested = [](int depth, char open, char close) {
        return std::string(static_cast<std::size_t>(depth), open) + std::string(static_cast<std::size_t>(depth), close);
    };
    EXPECT_EQ(text_outcome<json::Value>(nested(127, '[', ']')), "ok");
    // With one bracket per level, the column of the error equals the level that was refused, here
    // 128.
    EXPECT_EQ(text_outcome<json::Value>(nested(128, '[', ']')), "recursion limit exceeded at line 1 column 128");
    EXPECT_EQ(text_outcome<json::Buffered>(nested(128, '[', ']')), "recursion limit exceeded at line 1 column 128");

    std::string objects;
    // Each level adds the five bytes `{"a":`. The 128th brace therefore follows 127 * 5 = 635
    // bytes and stands at column 636, the place expected below.
    for (int i = 0; i < 128; ++i)
        objects += "{\"a\":";
    // The value and the closing braces make the text complete JSON, so depth is the one thing left
    // to refuse.
    objects += "1" + std::string(128, '}');
    EXPECT_EQ(text_outcome<json::Value>(objects), "recursion limit exceeded at line 1 column 636");

    // Lists of lists count every level too.
    using Deep = std::vector<std::vector<std::vector<std::int64_t>>>;
    EXPECT_EQ(text_outcome<Deep>("[[[1]]]"), "ok");
}

TEST(ReaderSyntax, StringsResolveEscapesAndKeepUtf8)
{
    auto text = json::read_text<std::string>(R"("a\"b\\c\/d\b\f\n\r\t\u00e9\ud83d\ude00é")");
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, "a\"b\\c/d\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80\xc3\xa9");
}

TEST(ReaderSyntax, EveryByteOfAStringIsChecked)
{
    // A byte that ends the plain run or makes the UTF-8 check needed, at every
    // place of strings up to several words long, as values and as keys.
    using Counts = std::map<std::string, int>;
    // Sizes up to 40 combined with each position put the special byte at the start, in the middle
    // and at the end of runs both shorter and longer than a machine word, so a scan that handles
    // several bytes at once is tried at its edges.
    for (std::size_t size = 1; size <= 40; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
            std::string text(size, 'a');
            // Replaces the one byte at `at` with part, which may be longer: with size 3 and at 1,
            // `é` gives `aéa`, four bytes. The result doubles as the JSON body and as the expected
            // value.
            auto with = [&](std::string_view part) {
                return text.substr(0, at) + std::string(part) + text.substr(at + 1);
            };
            EXPECT_EQ(json::read_text<std::string>("\"" + with("\xc3\xa9") + "\""), with("\xc3\xa9"))
                << size << " " << at;
            EXPECT_EQ(json::read_text<std::string>("\"" + with("\\n") + "\""), with("\n")) << size << " " << at;
            // The column does not depend on `at`, because UTF-8 is judged once the closing quote
            // is reached: opening quote, size bytes, closing quote. Size 3 gives column 5 wherever
            // the bad byte sits.
            EXPECT_EQ(text_outcome<std::string>("\"" + with("\xff") + "\""),
                      "invalid unicode code point at line 1 column " + std::to_string(size + 2))
                << size << " " << at;
            // A control character stops the scan at once, so this column does move with `at`: one
            // for the opening quote, `at` plain bytes, then the byte itself. With at 2 that is
            // column 4.
            EXPECT_EQ(text_outcome<std::string>("\"" + with("\x01") + "\""),
                      "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
                          std::to_string(at + 2))
                << size << " " << at;
            // The same check for a key. The brace before it shifts the place by one, hence size +
            // 3.
            EXPECT_EQ(text_outcome<Counts>("{\"" + with("\xff") + "\":1}"),
                      "invalid unicode code point at line 1 column " + std::to_string(size + 3))
                << size << " " << at;
        }
    }
}

TEST(ReaderSyntax, ValuesKeepTheLastOfRepeatedKeysButBufferedKeepsAll)
{
    // The value is an object with unique keys: the later `b` overwrites the earlier one, and dump
    // writes the keys sorted, so `a` comes first although it was read second.
    auto value = json::read_text<json::Value>(R"({"b":1,"a":2,"b":3})");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->dump(), R"({"a":2,"b":3})");
    auto buffered = json::read_text<json::Buffered>(R"({"b":1,"a":2,"b":3})");
    ASSERT_TRUE(buffered);
    // ASSERT stops the test here if the count is wrong, which keeps the indexing below within
    // bounds. Members stand in text order, the repeated key included.
    ASSERT_EQ(buffered->members.size(), 3u);
    EXPECT_EQ(buffered->members[0].first, "b");
    EXPECT_EQ(buffered->members[2].second.u, 3u);
}

TEST(ReaderSyntax, NumbersKeepTheirKinds)
{
    // The list walks both edges of 64 bits. 18446744073709551615 is the largest unsigned value and
    // stays an integer, while one more becomes a float. -9223372036854775808 is the smallest
    // signed value, and one less becomes a float as well.
    auto value =
        json::read_text<json::Value>("[0,-0,5,-5,18446744073709551615,18446744073709551616,-9223372036854775808,"
                                     "-9223372036854775809,1.5,1e2,1E-2]");
    ASSERT_TRUE(value) << value.error();
    const auto& v = *value;
    EXPECT_TRUE(v[0].is_number_unsigned());
    EXPECT_TRUE(v[1].is_number_unsigned());  // -0 is the integer 0
    EXPECT_EQ(v[1].get<std::uint64_t>(), 0u);
    EXPECT_TRUE(v[2].is_number_unsigned());
    EXPECT_EQ(v[3].get<std::int64_t>(), -5);
    EXPECT_EQ(v[4].get<std::uint64_t>(), 18446744073709551615u);
    EXPECT_TRUE(v[5].is_number_float());
    EXPECT_EQ(v[6].get<std::int64_t>(), INT64_MIN);
    EXPECT_TRUE(v[7].is_number_float());
    // EXPECT_EQ on doubles allows no tolerance, so a result one step away from the literal fails.
    EXPECT_EQ(v[8].get<double>(), 1.5);
    EXPECT_EQ(v[9].get<double>(), 100.0);
    EXPECT_EQ(v[10].get<double>(), 0.01);
    // Too small is treated differently from too large: 1e-400 rounds to zero and is accepted,
    // whereas 1e400 in the fault table is an error.
    auto tiny = json::read_text<double>("1e-400");
    ASSERT_TRUE(tiny);
    EXPECT_EQ(*tiny, 0.0);
}

TEST(ReaderSyntax, LiteralsCutShortOrMisspelledFailWhereTheyStop)
{
    struct Case {
        std::string text;
        std::string outcome;
        bool literal_broken;  // so that even a reader expecting a number fails on the literal
    };
    // The place tells the two faults apart. Text that ends inside a literal reports the bytes
    // read, as `tru` does with 3, and a wrong byte reports itself, as the `E` of `falsE` does with
    // 5. In `[null,nul]` the wrong byte is the closing bracket at column 10. `truex` holds a
    // complete literal, so only the `x` after it is at fault.
    const std::vector<Case> cases = {
        {"t", "EOF while parsing a value at line 1 column 1", true},
        {"tru", "EOF while parsing a value at line 1 column 3", true},
        {"fals", "EOF while parsing a value at line 1 column 4", true},
        {"falsE", "expected ident at line 1 column 5", true},
        {"n", "EOF while parsing a value at line 1 column 1", true},
        {"nulL", "expected ident at line 1 column 4", true},
        {"truex", "trailing characters at line 1 column 5", false},
        {"[null,nul]", "expected ident at line 1 column 10", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_outcome<json::Value>(c.text), c.outcome) << "text: " << c.text;
        // The typed readers take the literal their own way, or read it over for the type error.
        const bool list = c.text.starts_with('[');
        // std::optional<bool> accepts true, false and null, so no literal in the table is refused
        // for its type and the syntax fault is what remains to be reported.
        EXPECT_EQ(list ? text_outcome<std::vector<std::optional<bool>>>(c.text)
                       : text_outcome<std::optional<bool>>(c.text),
                  c.outcome)
            << "text: " << c.text;
        // A reader that wants an integer meets a literal it cannot use. For a broken one the
        // syntax fault must win over the type error. `truex` is left out because its literal is
        // whole, so an integer reader has a type to complain about.
        if (c.literal_broken) {
            EXPECT_EQ(list ? text_outcome<std::vector<std::optional<std::int64_t>>>(c.text)
                           : text_outcome<std::int64_t>(c.text),
                      c.outcome)
                << "text: " << c.text;
        }
    }
    // The three complete literals in one list check that null becomes an empty optional and stays
    // distinct from false.
    EXPECT_EQ(json::read_text<std::vector<std::optional<bool>>>("[true,null,false]"),
              (std::vector<std::optional<bool>>{true, std::nullopt, false}));
}

TEST(ReaderSyntax, StringsCutShortAtTheEndOfTheTextFailThere)
{
    // Runs of every length, so that the text ends at each place of the word
    // the scan reads, plain or just after a backslash.
    auto eof_at = [](std::size_t column) {
        return "EOF while parsing a string at line 1 column " + std::to_string(column);
    };
    // Taking size 3: `"aaa` ends at column 4, the same with a backslash at column 5, and `["aaa`
    // at column 5 because of the bracket. Size 0 covers text that ends right after the opening
    // quote.
    for (std::size_t size = 0; size <= 40; ++size) {
        const std::string text = "\"" + std::string(size, 'a');
        EXPECT_EQ(text_outcome<std::string>(text), eof_at(text.size()));
        EXPECT_EQ(text_outcome<std::string>(text + "\\"), eof_at(text.size() + 1));
        EXPECT_EQ(text_outcome<std::vector<std::string>>("[" + text), eof_at(text.size() + 1));
        // The control case: the same run with its closing quote must be read whole, so the
        // failures above come from the missing end and not from the length.
        EXPECT_EQ(json::read_text<std::string>(text + "\""), std::string(size, 'a'));
    }
}

TEST(ReaderSyntax, DecimalsReadAsTheNearestDouble)
{
    // Short decimals take a quicker conversion than long or extreme ones; both
    // must give the double nearest to the text, as strtod does.
    const std::vector<std::string> texts = {
        "0.1",
        "0.5",
        "-0.0",
        "0e5",
        "-0e-5",
        "1.5",
        "3.14159",
        "0.37",
        "-12.34E-5",
        "1.5e3",
        "2E+22",
        "1e22",
        "1e23",
        "1e-22",
        "1e-23",
        "9007199254740992.5",
        "9007199254740993.0",
        "900719925474099.3",
        "9007199254740991e22",
        "9007199254740991e-22",
        "123456789012345678e-5",
        "0.000000000000000000000001",
        "1.7976931348623157e308",
        "4.9e-324",
        "2.2250738585072014e-308",
        "0.1000000000000000055511151231257827",
        "123.456e-2",
        "1.00000000000000011102230246251565404236316680908203125",
    };
    for (const auto& text : texts) {
        const double expected = std::strtod(text.c_str(), nullptr);
        auto read = json::read_text<double>(text);
        ASSERT_TRUE(read) << text << ": " << read.error();
        // Comparing bit patterns is stricter than comparing doubles: -0.0 equals 0.0 as a number,
        // but here the sign of `-0.0` and `-0e-5` has to survive.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(expected)) << text;
        // Read again through the untyped reader and inside a list, so that a bracket and not the
        // end of the text follows the last digit.
        auto value = json::read_text<json::Value>("[" + text + "]");
        ASSERT_TRUE(value) << text << ": " << value.error();
        EXPECT_EQ(std::bit_cast<std::uint64_t>((*value)[0].get<double>()), std::bit_cast<std::uint64_t>(expected))
            << text;
    }
}

TEST(ReaderSyntax, PlainIntegersAgreeWithTheFullNumberReaderWhateverByteEndsThem)
{
    // Integers are read several digits at a time; a byte just outside the
    // digits ('/', ':', high bytes) at any place of a run must end the number
    // exactly where reading digit by digit would. The untyped reader reads
    // every number in full and is the yardstick.
    const std::string digits = "12345678901234567890";  // every prefix fits 64 bits
    for (std::size_t length = 1; length <= digits.size(); ++length) {
        // '/' is the byte just below '0' and ':' the one just above '9'. 0xb0 and 0xba are '0' and
        // ':' with the top bit set, which a test that drops that bit would mistake for a digit or
        // its neighbour.
        for (std::string_view after : {"", ",", "]", "/", ":", "\xb0", "\xba", ".5", "e1", " "}) {
            for (bool in_list : {false, true}) {
                // The suffix means different things in the two shapes: "]" turns `[1]` into `[1]]`
                // and fails, "," gives `[1,]` with a trailing comma, and the empty suffix is valid
                // in both.
                const std::string text = in_list ? "[" + digits.substr(0, length) + std::string(after) + "]"
                                                 : digits.substr(0, length) + std::string(after);
                const auto typed =
                    in_list ? text_outcome<std::vector<std::uint64_t>>(text) : text_outcome<std::uint64_t>(text);
                auto untyped = json::read_text<json::Value>(text);
                if (!untyped) {
                    // Both readers must fail with the same message at the same column. There is no
                    // number to compare then, so the loop moves on.
                    EXPECT_EQ(typed, untyped.error()) << text;
                    continue;
                }
                const json::Value& number = in_list ? (*untyped)[0] : *untyped;
                if (number.is_number_unsigned()) {
                    EXPECT_EQ(typed, "ok") << text;
                    // The element is copied out within the same statement, before the temporary
                    // list it lives in is destroyed.
                    auto value = in_list ? json::read_text<std::vector<std::uint64_t>>(text).value().at(0)
                                         : json::read_text<std::uint64_t>(text).value();
                    EXPECT_EQ(value, number.get<std::uint64_t>()) << text;
                } else {
                    EXPECT_NE(typed, "ok") << text;  // a fraction, or beyond 64 bits
                }
            }
        }
    }
}
