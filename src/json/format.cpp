/*
 * Writes JSON text through a TextWriter, from single strings and numbers up to whole Value or
 * Buffered trees. Both tree forms share one loop, append_tree, which reaches them through a small
 * walk type and hands each leaf to the matching append_scalar; that in turn uses the public string
 * and number functions. The std::string overloads wrap their target in a writer and forward to the
 * same code. Two helpers work on JSON text that already exists: one escapes its non-ASCII
 * characters, the other measures its nesting.
 */
#include "json/format.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "text/utf8.hpp"
#include "json/buffered.hpp"
#include "json/text_reader.hpp"

namespace json {

namespace {

// The first byte at or after `p` that a JSON string cannot hold as it is.
const char* next_to_escape(const char* p, const char* end)
{
    bool non_ascii = false;  // copied as is: not needed here
    return detail::plain_run_end(p, end, non_ascii);
}

template <class Integer>
void append_integer_digits(TextWriter& out, Integer value)
{
    // Both extremes are exactly 20 characters, so to_chars cannot run out of room and its error
    // code needs no check. The size passed to write is an upper bound; the callback returns where
    // its bytes really end.
    constexpr std::size_t most = 20;  // "-9223372036854775808", "18446744073709551615"
    out.write(most, [&](char* at) { return std::to_chars(at, at + most, value).ptr; });
}

}  // namespace

void append_string(TextWriter& out, std::string_view text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    const char* stop = next_to_escape(p, end);
    // With nothing to escape, which includes the empty string, one write covers the text and its
    // two quotes.
    if (stop == end) {
        out.write(text.size() + 2, [&](char* at) {
            *at++ = '"';
            std::char_traits<char>::copy(at, p, text.size());
            at += text.size();
            *at++ = '"';
            return at;
        });
        return;
    }
    out.put('"');
    for (;;) {
        // The clean run, then the byte that ends it, escaped.
        const auto run = static_cast<std::size_t>(stop - p);
        // Six bytes beyond the run leave room for the longest escape, a backslash, u and four hex
        // digits. For a"b the first round writes a and the escaped quote, and the second writes b
        // alone.
        out.write(run + 6, [&](char* at) {
            std::char_traits<char>::copy(at, p, run);
            at += run;
            // At the end there is no byte to escape, and *stop must not be read.
            return stop == end ? at : detail::write_escaped(at, *stop);
        });
        // The test comes after the write so that the last clean run is copied before the loop
        // ends.
        if (stop == end)
            break;
        p = stop + 1;
        stop = next_to_escape(p, end);
    }
    out.put('"');
}

void append_integer(TextWriter& out, std::int64_t value) { append_integer_digits(out, value); }

void append_integer(TextWriter& out, std::uint64_t value) { append_integer_digits(out, value); }

void append_double(TextWriter& out, double value)
{
    // JSON has no spelling for NaN or the infinities, so they are written as null and read back as
    // null, not as a number.
    if (!std::isfinite(value)) {
        out.raw("null");
        return;
    }
    // Shortest round-trip digits in scientific form ("-1.2345e+17"), laid out again.
    std::array<char, 32> buffer;
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    const bool negative = text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    const std::size_t e = text.find('e');
    std::string_view exponent_text = text.substr(e + 1);
    if (exponent_text.front() == '+')
        exponent_text.remove_prefix(1);
    // The plus sign was removed above because from_chars rejects it; a minus is parsed as part of
    // the number.
    int exponent = 0;
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
    std::array<char, 24> digit_buffer;
    std::size_t length = 0;
    for (char c : text.substr(0, e)) {
        if (c != '.')
            digit_buffer[length++] = c;
    }
    const std::string_view digits(digit_buffer.data(), length);
    const int point = exponent + 1;  // digits before the decimal point
    // The power of ten of the last digit; zero or more means the value is whole. 1500 is 1.5e+03,
    // so the digits are 15, point is 4 and this is 2.
    const int last_digit_power = point - static_cast<int>(length);

    auto copy = [](char* at, std::string_view part) {
        std::char_traits<char>::copy(at, part.data(), part.size());
        return at + part.size();
    };
    auto zeros = [](char* at, int count) {
        std::char_traits<char>::assign(at, static_cast<std::size_t>(count), '0');
        return at + count;
    };
    // Sign, 17 digits, up to 16 zeros and ".0", or "0.0000" before the digits.
    constexpr std::size_t most = 48;
    out.write(most, [&](char* at) {
        if (negative)
            *at++ = '-';
        // Whole numbers of up to 16 digits are written out: 1500 becomes "15", "00" and ".0". The
        // ".0" keeps the number a float for a later reader. Zero takes this path as "0.0", and
        // negative zero keeps its sign.
        if (last_digit_power >= 0 && point <= 16) {
            at = zeros(copy(at, digits), last_digit_power);
            return copy(at, ".0");
        }
        // Here at least one digit falls after the point, since whole numbers of this size have
        // already returned: 12.5 has point 2 and splits into "12" and "5".
        if (point > 0 && point <= 16) {
            at = copy(at, digits.substr(0, static_cast<std::size_t>(point)));
            *at++ = '.';
            return copy(at, digits.substr(static_cast<std::size_t>(point)));
        }
        // Small fractions get at most four zeros after the point: 0.00001 has point -4 and is
        // written in full, while 0.000001 has point -5 and falls through to 1e-6.
        if (point > -5 && point <= 0)
            return copy(zeros(copy(at, "0."), -point), digits);
        *at++ = digits[0];
        // A single digit takes no decimal point, so 1e16 stays "1e16" and 1.5e-7 keeps its
        // fraction.
        if (length > 1) {
            *at++ = '.';
            at = copy(at, digits.substr(1));
        }
        *at++ = 'e';
        // point - 1 is the original exponent again. Printed as a plain integer it has no plus sign
        // and no padding zero, and at four characters at most ("-324") it fits in the eight
        // allowed.
        return std::to_chars(at, at + 8, point - 1).ptr;
    });
}

namespace {

// Expects a leaf: append_tree handles arrays and objects itself, and one passed here would come
// out as null through the default case.
void append_scalar(TextWriter& out, const Value& value)
{
    switch (value.type()) {
    case Value::value_t::boolean:
        out.raw(value.get<bool>() ? "true" : "false");
        return;
    case Value::value_t::number_integer:
        append_integer(out, value.get<std::int64_t>());
        return;
    // Unsigned values have their own case because those above the int64 maximum would not survive
    // a signed read.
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
        out.raw("null");
        return;
    }
}

void append_scalar(TextWriter& out, const Buffered& value)
{
    switch (value.kind) {
    case Buffered::Kind::boolean:
        out.raw(value.boolean ? "true" : "false");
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
        out.raw("null");
        return;
    }
}

// The containers of the two in-memory forms, walked one member at a time.
struct ValueWalk {
    using Node = Value;
    // Points into the tree being written, which therefore must stay alive and unchanged during the
    // walk.
    struct Frame {
        const Value* container;
        Value::const_iterator next;
    };
    static bool is_container(const Value& value) { return value.is_array() || value.is_object(); }
    static bool is_object(const Value& value) { return value.is_object(); }
    static Frame open(const Value& value) { return Frame{&value, value.cbegin()}; }
    static bool done(const Frame& frame) { return frame.next == frame.container->cend(); }
    static std::string_view key(const Frame& frame) { return frame.next.key(); }
    // Returns the current member and then moves on, so key has to be read before take; afterwards
    // it would name the following member.
    static const Value& take(Frame& frame) { return *frame.next++; }
};

struct BufferedWalk {
    using Node = Buffered;
    // A position by index, which serves for both members and items; the kind of the container
    // decides which of the two it counts through.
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
void append_tree(TextWriter& out, const typename Walk::Node& root)
{
    if (!Walk::is_container(root)) {
        append_scalar(out, root);
        return;
    }
    std::vector<typename Walk::Frame> open{Walk::open(root)};
    out.put(Walk::is_object(root) ? '{' : '[');
    // True only just after an opening bracket. One flag is enough for all levels: opening a
    // container sets it, and closing one clears it, because the closed container was itself a
    // member of its parent.
    bool first = true;
    while (!open.empty()) {
        auto& frame = open.back();
        if (Walk::done(frame)) {
            out.put(Walk::is_object(*frame.container) ? '}' : ']');
            open.pop_back();
            // For [[],1] the inner array closes here, and the cleared flag is what puts the comma
            // before 1.
            first = false;
            continue;
        }
        if (!first)
            out.put(',');
        first = false;
        if (Walk::is_object(*frame.container)) {
            append_string(out, Walk::key(frame));
            out.put(':');
        }
        // take advances the frame before any push_back, which may move the stack's storage and
        // leave the frame reference dangling. The member reference points into the tree, so it
        // stays usable.
        const auto& member = Walk::take(frame);
        if (Walk::is_container(member)) {
            out.put(Walk::is_object(member) ? '{' : '[');
            open.push_back(Walk::open(member));
            first = true;
        } else {
            append_scalar(out, member);
        }
    }
}

}  // namespace

void append_value(TextWriter& out, const Value& value) { append_tree<ValueWalk>(out, value); }

void append_buffered(TextWriter& out, const Buffered& value) { append_tree<BufferedWalk>(out, value); }

// The same, on a string of their own.
void append_string(std::string& out, std::string_view text)
{
    // Passing the named writer selects the TextWriter overload instead of calling this function
    // again; the other std::string overloads below work the same way.
    TextWriter writer(out);
    append_string(writer, text);
}

void append_integer(std::string& out, std::int64_t value)
{
    TextWriter writer(out);
    append_integer(writer, value);
}

void append_integer(std::string& out, std::uint64_t value)
{
    TextWriter writer(out);
    append_integer(writer, value);
}

void append_double(std::string& out, double value)
{
    TextWriter writer(out);
    append_double(writer, value);
}

void append_value(std::string& out, const Value& value)
{
    TextWriter writer(out);
    append_value(writer, value);
}

void append_buffered(std::string& out, const Buffered& value)
{
    TextWriter writer(out);
    append_buffered(writer, value);
}

std::string ascii_only(std::string_view text)
{
    auto append_unit = [](std::string& out, char16_t unit) {
        char escape[6];
        out.append(escape, detail::write_unit_escape(escape, unit));
    };
    std::string out;
    // Only a first estimate: a two-byte character grows to six bytes, and the string grows further
    // when needed.
    out.reserve(text.size() + text.size() / 8);
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs of ASCII are copied whole; outside strings, JSON text holds nothing else.
        std::size_t run = text::ascii_prefix_length(text.substr(i));
        out.append(text, i, run);
        i += run;
        if (i == text.size())
            break;
        auto decoded = text::decode_utf8_at(text, i);
        // A byte that does not decode becomes U+FFFD and is stepped over alone, so the loop always
        // advances and decoding resumes at the next byte.
        char32_t code_point = decoded ? decoded->value : U'\uFFFD';
        i += decoded ? decoded->length : 1;
        // Code points above FFFF need a surrogate pair, as one escape holds only 16 bits. For
        // U+1F600 the remainder is F600; its upper bits, 3D, give D83D and its lower ten bits,
        // 200, give DE00.
        if (code_point > 0xFFFF) {
            code_point -= 0x10000;
            append_unit(out, static_cast<char16_t>(0xD800 + (code_point >> 10)));
            append_unit(out, static_cast<char16_t>(0xDC00 + (code_point & 0x3FF)));
        } else {
            append_unit(out, static_cast<char16_t>(code_point));
        }
    }
    return out;
}

// Finds the largest number of brackets open at once in one pass, without building values or
// checking the syntax: a bare scalar gives 0 and [{}] gives 2. Square and curly brackets share one
// count, so mismatched pairs go unnoticed.
std::size_t nesting_depth(std::string_view text)
{
    std::size_t depth = 0, deepest = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
        case '"':
            // Past the string: its end is the next quote without a backslash before it.
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                // Skipping the byte after a backslash keeps an escaped quote from ending the
                // string. In an unterminated string the index can pass the end, which the
                // less-than tests in both loops tolerate.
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
            // A stray closing bracket leaves the depth at 0; the unsigned count would otherwise
            // wrap to a huge value.
            depth -= depth > 0 ? 1 : 0;
            break;
        default:
            break;
        }
    }
    return deepest;
}

}  // namespace json
