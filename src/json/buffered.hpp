#pragma once
// The buffered value: JSON held in memory as the text wrote it. Unlike
// json::Value, its objects keep every member in source order, repeated keys
// included, so that a record read from it later reports what the text said.
// Internally tagged and untagged enums read their content through it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "json/error.hpp"
#include "json/value.hpp"

namespace json {

class TextReader;

struct Buffered {
    enum class Kind : std::uint8_t { null, boolean, unsigned_integer, signed_integer, floating, string, array, object };
    struct Member;

    Kind kind = Kind::null;
    bool boolean = false;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
    std::string string;
    std::vector<Buffered> items;
    std::vector<Member> members;

    static Buffered from_value(const Value& value);
    // Repeated keys collapse to the last one, as in any JSON value.
    Value to_value() const;
};

struct Buffered::Member {
    Member(std::string key, Buffered value)
        : first(std::move(key))
        , second(std::move(value))
    {
    }
    std::string first;
    Buffered second;
};

// Reads one JSON value of any shape from text (with the nesting limit); on
// false the error is in the reader.
bool read_any(TextReader& reader, Buffered& out);
bool read_any(TextReader& reader, Value& out);

}  // namespace json
