#pragma once
// The compact JSON text form: string escapes, the shortest float form and
// whole JSON values (object members in ascending byte order of their keys).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/text_writer.hpp"
#include "json/value.hpp"

namespace json {

struct Buffered;

// Each writes at the end of `out`, or of the text a TextWriter is writing.
// Escapes `"`, `\`, \b \t \n \f \r and the other control characters (as
// \u00xx); everything else, `/` and non-ASCII included, is copied as is.
void append_string(TextWriter& out, std::string_view text);
void append_string(std::string& out, std::string_view text);
void append_integer(TextWriter& out, std::int64_t value);
void append_integer(TextWriter& out, std::uint64_t value);
void append_integer(std::string& out, std::int64_t value);
void append_integer(std::string& out, std::uint64_t value);
// Shortest digits that read back to the same double; whole values keep
// ".0"; exponents from 1e16 up and below 1e-5; NaN and infinities as null.
void append_double(TextWriter& out, double value);
void append_double(std::string& out, double value);
// Whole values, however deeply nested (the writers keep no call stack per level).
void append_value(TextWriter& out, const Value& value);
void append_value(std::string& out, const Value& value);
void append_buffered(TextWriter& out, const Buffered& value);
void append_buffered(std::string& out, const Buffered& value);

// JSON text (valid UTF-8) with every character beyond ASCII written as a \u
// escape, a surrogate pair above U+FFFF: the same JSON, one byte a character
// for any reader.
std::string ascii_only(std::string_view text);

// How deeply the arrays and objects of a JSON text nest (0 for a scalar), so
// that a writer can refuse text that the reader would refuse to read back.
std::size_t nesting_depth(std::string_view text);

namespace detail {

// For each byte: 0 when it is written as it is, otherwise the letter after
// the backslash ('u' for \u00xx).
inline constexpr std::array<char, 256> escape_letters = [] {
    std::array<char, 256> table{};
    for (std::size_t c = 0; c < 0x20; ++c)
        table[c] = 'u';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['"'] = '"';
    table['\\'] = '\\';
    return table;
}();

// Writes the \u escape of one UTF-16 code unit at `at`; returns the end (six bytes on).
constexpr char* write_unit_escape(char* at, char16_t unit)
{
    constexpr std::string_view hex = "0123456789abcdef";
    *at++ = '\\';
    *at++ = 'u';
    for (int shift = 12; shift >= 0; shift -= 4)
        *at++ = hex[(unit >> shift) & 0xf];
    return at;
}

// Writes `c` at `at` as a JSON string holds it; returns the end (at most six bytes on).
constexpr char* write_escaped(char* at, char c)
{
    const auto byte = static_cast<unsigned char>(c);
    const char letter = escape_letters[byte];
    if (letter == 0) {
        *at = c;
        return at + 1;
    }
    if (letter == 'u')
        return write_unit_escape(at, byte);
    *at++ = '\\';
    *at++ = letter;
    return at;
}

constexpr std::size_t escaped_size(std::string_view text)
{
    std::size_t size = 0;
    for (char c : text) {
        const char letter = escape_letters[static_cast<unsigned char>(c)];
        size += letter == 0 ? 1 : letter == 'u' ? 6 : 2;
    }
    return size;
}

// `,"key":` with the key escaped, made at compile time; `N` is
// `escaped_size(key) + 4`. A record's first member leaves out the comma.
template <std::size_t N>
constexpr std::array<char, N> member_prefix(std::string_view key)
{
    std::array<char, N> out{};
    char* at = out.data();
    *at++ = ',';
    *at++ = '"';
    for (char c : key)
        at = write_escaped(at, c);
    *at++ = '"';
    *at = ':';
    return out;
}

}  // namespace detail

}  // namespace json
