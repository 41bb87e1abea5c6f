/*
 * Builds the wording of read errors and returns it as Failure values. The describe functions turn
 * the value that was met into a phrase, and invalid_type and invalid_value set such a phrase
 * beside the caller's description of what was expected. The Failure builders go through fail,
 * which fills in the message alone, so line and column keep their zero defaults until something
 * else sets them. ReadError::text then joins message and place for display.
 */
#include "json/error.hpp"

#include "text/utf8.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <fmt/format.h>

namespace json {

std::string ReadError::text() const
{
    if (!placed())
        return message;
    return fmt::format("{} at line {} column {}", message, line, column);
}

namespace describe {

std::string integer(std::int64_t value) { return fmt::format("integer `{}`", value); }
std::string integer(std::uint64_t value) { return fmt::format("integer `{}`", value); }
std::string integer_text(std::string_view digits) { return fmt::format("integer `{}`", digits); }
// Going through display_float keeps a whole float distinct from an integer: 5.0 is shown as `5.0`,
// not `5`.
std::string floating(double value) { return fmt::format("floating point `{}`", display_float(value)); }

std::string string(std::string_view value)
{
    // Quotes, backslashes and control characters are escaped so that the text
    // shown to the user stays on one line and shows what was really there.
    std::string out = "string \"";
    for (std::size_t i = 0; i < value.size(); ++i) {
        // The unsigned type matters for the range tests below: a plain char may be signed, and
        // bytes from 0x80 up would then compare as less than 0x20.
        unsigned char c = static_cast<unsigned char>(value[i]);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                out += fmt::format("\\u{{{:x}}}", c);
            } else if (c == 0xc2 && i + 1 < value.size() && static_cast<unsigned char>(value[i + 1]) >= 0x80 &&
                       static_cast<unsigned char>(value[i + 1]) <= 0x9f) {
                // C1 control characters, encoded as two UTF-8 bytes.
                out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(value[i + 1]));
                ++i;
            } else {
                // Other multi-byte UTF-8 characters pass through unchanged, one byte per round.
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

}  // namespace describe

std::string display_float(double value)
{
    // NaN and the infinities must leave here, because their text has no 'e' and the parsing below
    // relies on finding one.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // Shortest round-trip digits, then written out in full: zeros pad a large
    // number rather than digits that were never significant.
    std::array<char, 32> buffer;
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    std::string out;
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    std::size_t e = text.find('e');
    int exponent = 0;
    // from_chars accepts a leading minus but not a plus, so a plus is stepped over.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c != '.')
            digits += c;
    }
    // The number of digits before the decimal point. 1234.5 arrives as 1.2345e+03, giving digits
    // 12345, exponent 3 and point 4. Zero or less means the value is below 1.
    int point = exponent + 1;
    int length = static_cast<int>(digits.size());
    // 0.00123 is 1.23e-03, so point is -2 and the pieces are "0.", "00" and "123".
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        // No digits fall after the point: 1.5e+20 has point 21 and two digits, so 19 zeros and
        // ".0" follow. Zero also lands here and gives "0.0".
        out += digits;
    } else if (point >= length) {
        out += digits;
        out.append(static_cast<std::size_t>(point - length), '0');
        out += ".0";
    } else {
        out.append(digits, 0, static_cast<std::size_t>(point));
        out += '.';
        out.append(digits, static_cast<std::size_t>(point));
    }
    return out;
}

// The met phrase is inserted without quoting, since the describe functions add their own: integer
// 5 where a string was expected gives "invalid type: integer `5`, expected a string".
Failure invalid_type(std::string_view met, std::string_view expected)
{
    return fail(fmt::format("invalid type: {}, expected {}", met, expected));
}

Failure invalid_value(std::string_view met, std::string_view expected)
{
    return fail(fmt::format("invalid value: {}, expected {}", met, expected));
}

Failure invalid_length(std::size_t length, std::string_view expected)
{
    return fail(fmt::format("invalid length {}, expected {}", length, expected));
}

Failure missing_field(std::string_view key) { return fail(fmt::format("missing field `{}`", key)); }

Failure duplicate_field(std::string_view key) { return fail(fmt::format("duplicate field `{}`", key)); }

Failure unknown_variant(std::string_view met, const std::string_view* spellings, std::size_t count)
{
    std::string shown = text::lossy_utf8(met);
    // From here met views shown, so shown has to live until the message has been formatted.
    met = shown;
    // With no spellings the array is not read, so a null pointer is acceptable here.
    if (count == 0)
        return fail(fmt::format("unknown variant `{}`, there are no variants", met));
    std::string list;
    if (count == 1) {
        list = fmt::format("`{}`", spellings[0]);
    } else if (count == 2) {
        list = fmt::format("`{}` or `{}`", spellings[0], spellings[1]);
    } else {
        // Three spellings a, b and c give "one of `a`, `b`, `c`", with no "or" before the last.
        list = "one of ";
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0)
                list += ", ";
            list += fmt::format("`{}`", spellings[i]);
        }
    }
    return fail(fmt::format("unknown variant `{}`, expected {}", met, list));
}

Failure no_matching_variant(std::string_view enum_name)
{
    return fail(fmt::format("data did not match any variant of untagged enum {}", enum_name));
}

std::string elements_in_sequence(std::size_t count)
{
    return count == 1 ? "1 element in sequence" : fmt::format("{} elements in sequence", count);
}

}  // namespace json
