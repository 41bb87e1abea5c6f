#pragma once
// Helpers for the record table tests: read a record from a JSON value or text
// and compare the outcome with an expected record or error text.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/read.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

namespace records::testing {

// A JSON value written as text in the test, parsed with the value type's own parser.
inline json::Value value_of(std::string_view text) { return json::Value::parse(text); }

template <class T>
T read_ok(std::string_view text)
{
    auto read = json::read_value<T>(value_of(text));
    EXPECT_TRUE(read) << text << ": " << read.error();
    return read ? *read : T{};
}

template <class T>
std::string read_error(std::string_view text)
{
    auto read = json::read_value<T>(value_of(text));
    EXPECT_FALSE(read) << text << " was read";
    return read ? std::string() : read.error();
}

struct ErrorCase {
    std::string_view input;
    std::string_view error;
};

// Each input, read as a JSON value, fails with exactly its error text.
template <class T>
void expect_errors(std::initializer_list<ErrorCase> cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(read_error<T>(c.input), c.error) << c.input;
}

// The record written as text reads back equal, and its value form holds the same members.
template <class T>
void expect_round_trip(const T& record)
{
    const auto text = json::write_text(record);
    const auto back = json::read_text<T>(text);
    ASSERT_TRUE(back) << text << ": " << back.error();
    EXPECT_TRUE(*back == record) << text;
    EXPECT_EQ(json::to_value(record), json::Value::parse(text)) << text;
}

}  // namespace records::testing
