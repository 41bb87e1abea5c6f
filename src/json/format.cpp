#include "json/format.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "json/buffered.hpp"

namespace json {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// 0: copied as is; otherwise the letter after the backslash ('u' for \u00xx).
constexpr std::array<char, 256> escape_table = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[static_cast<std::size_t>(c)] = 'u';
    table['\b'] = 'b';
    table['\t'] = 't';
    table['\n'] = 'n';
    table['\f'] = 'f';
    table['\r'] = 'r';
    table['"'] = '"';
    table['\\'] = '\\';
    return table;
}();

}  // namespace

void append_string(std::string& out, std::string_view text)
{
    out += '"';
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char escape = escape_table[static_cast<unsigned char>(text[i])];
        if (escape == 0)
            continue;
        out.append(text.data() + run_start, i - run_start);
        out += '\\';
        out += escape;
        if (escape == 'u') {
            auto c = static_cast<unsigned char>(text[i]);
            out += "00";
            out += hex_digits[c >> 4];
            out += hex_digits[c & 0xf];
        }
        run_start = i + 1;
    }
    out.append(text.data() + run_start, text.size() - run_start);
    out += '"';
}

void append_integer(std::string& out, std::int64_t value)
{
    std::array<char, 24> buffer;
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
}

void append_integer(std::string& out, std::uint64_t value)
{
    std::array<char, 24> buffer;
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
}

void append_double(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Shortest round-trip digits in scientific form, laid out again.
    std::array<char, 32> buffer;
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    std::size_t e = text.find('e');
    int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c != '.')
            digits += c;
    }
    int length = static_cast<int>(digits.size());
    int point = exponent + 1;  // digits before the decimal point
    int last_digit_power = point - length;
    if (last_digit_power >= 0 && point <= 16) {
        out += digits;
        out.append(static_cast<std::size_t>(last_digit_power), '0');
        out += ".0";
    } else if (point > 0 && point <= 16) {
        out.append(digits, 0, static_cast<std::size_t>(point));
        out += '.';
        out.append(digits, static_cast<std::size_t>(point));
    } else if (point > -5 && point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        append_integer(out, static_cast<std::int64_t>(point - 1));
    }
}

void append_value(std::string& out, const Value& value)
{
    switch (value.type()) {
    case Value::value_t::null:
    case Value::value_t::discarded:
        out += "null";
        return;
    case Value::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Value::value_t::number_integer:
        append_integer(out, value.get<std::int64_t>());
        return;
    case Value::value_t::number_unsigned:
        append_integer(out, value.get<std::uint64_t>());
        return;
    case Value::value_t::number_float:
        append_double(out, value.get<double>());
        return;
    case Value::value_t::string:
        append_string(out, value.get_ref<const std::string&>());
        return;
    case Value::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& item : value) {
            if (!first)
                out += ',';
            first = false;
            append_value(out, item);
        }
        out += ']';
        return;
    }
    case Value::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first)
                out += ',';
            first = false;
            append_string(out, key);
            out += ':';
            append_value(out, member);
        }
        out += '}';
        return;
    }
    case Value::value_t::binary:
        out += "null";
        return;
    }
}

void append_buffered(std::string& out, const Buffered& value)
{
    switch (value.kind) {
    case Buffered::Kind::null:
        out += "null";
        return;
    case Buffered::Kind::boolean:
        out += value.boolean ? "true" : "false";
        return;
    case Buffered::Kind::unsigned_integer:
        append_integer(out, value.u);
        return;
    case Buffered::Kind::signed_integer:
        append_integer(out, value.i);
        return;
    case Buffered::Kind::floating:
        append_double(out, value.f);
        return;
    case Buffered::Kind::string:
        append_string(out, value.string);
        return;
    case Buffered::Kind::array: {
        out += '[';
        for (std::size_t i = 0; i < value.items.size(); ++i) {
            if (i > 0)
                out += ',';
            append_buffered(out, value.items[i]);
        }
        out += ']';
        return;
    }
    case Buffered::Kind::object: {
        out += '{';
        for (std::size_t i = 0; i < value.members.size(); ++i) {
            if (i > 0)
                out += ',';
            append_string(out, value.members[i].first);
            out += ':';
            append_buffered(out, value.members[i].second);
        }
        out += '}';
        return;
    }
    }
}

}  // namespace json
