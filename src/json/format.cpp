#include "json/format.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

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

namespace {

void append_scalar(std::string& out, const Value& value)
{
    switch (value.type()) {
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
    default:
        out += "null";
        return;
    }
}

void append_scalar(std::string& out, const Buffered& value)
{
    switch (value.kind) {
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
    default:
        out += "null";
        return;
    }
}

// The containers of the two in-memory forms, walked one member at a time.
struct ValueWalk {
    using Node = Value;
    struct Frame {
        const Value* container;
        Value::const_iterator next;
    };
    static bool is_container(const Value& value) { return value.is_array() || value.is_object(); }
    static bool is_object(const Value& value) { return value.is_object(); }
    static Frame open(const Value& value) { return Frame{&value, value.cbegin()}; }
    static bool done(const Frame& frame) { return frame.next == frame.container->cend(); }
    static std::string_view key(const Frame& frame) { return frame.next.key(); }
    static const Value& take(Frame& frame) { return *frame.next++; }
};

struct BufferedWalk {
    using Node = Buffered;
    struct Frame {
        const Buffered* container;
        std::size_t next;
    };
    static bool is_container(const Buffered& value)
    {
        return value.kind == Buffered::Kind::array || value.kind == Buffered::Kind::object;
    }
    static bool is_object(const Buffered& value) { return value.kind == Buffered::Kind::object; }
    static Frame open(const Buffered& value) { return Frame{&value, 0}; }
    static bool done(const Frame& frame)
    {
        const Buffered& c = *frame.container;
        return frame.next == (is_object(c) ? c.members.size() : c.items.size());
    }
    static std::string_view key(const Frame& frame) { return frame.container->members[frame.next].first; }
    static const Buffered& take(Frame& frame)
    {
        const Buffered& c = *frame.container;
        return is_object(c) ? c.members[frame.next++].second : c.items[frame.next++];
    }
};

// Iterative, with the open containers on a heap stack: a value nested
// however deep is written without exhausting the call stack.
template <class Walk>
void append_tree(std::string& out, const typename Walk::Node& root)
{
    if (!Walk::is_container(root)) {
        append_scalar(out, root);
        return;
    }
    std::vector<typename Walk::Frame> open{Walk::open(root)};
    out += Walk::is_object(root) ? '{' : '[';
    bool first = true;
    while (!open.empty()) {
        auto& frame = open.back();
        if (Walk::done(frame)) {
            out += Walk::is_object(*frame.container) ? '}' : ']';
            open.pop_back();
            first = false;
            continue;
        }
        if (!first)
            out += ',';
        first = false;
        if (Walk::is_object(*frame.container)) {
            append_string(out, Walk::key(frame));
            out += ':';
        }
        const auto& member = Walk::take(frame);
        if (Walk::is_container(member)) {
            out += Walk::is_object(member) ? '{' : '[';
            open.push_back(Walk::open(member));
            first = true;
        } else {
            append_scalar(out, member);
        }
    }
}

}  // namespace

void append_value(std::string& out, const Value& value) { append_tree<ValueWalk>(out, value); }

void append_buffered(std::string& out, const Buffered& value) { append_tree<BufferedWalk>(out, value); }

std::size_t nesting_depth(std::string_view text)
{
    std::size_t depth = 0, deepest = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
        case '"':
            // Past the string: its end is the next quote without a backslash before it.
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\')
                    ++i;
            }
            break;
        case '[':
        case '{':
            deepest = std::max(deepest, ++depth);
            break;
        case ']':
        case '}':
            depth -= depth > 0 ? 1 : 0;
            break;
        default:
            break;
        }
    }
    return deepest;
}

}  // namespace json
