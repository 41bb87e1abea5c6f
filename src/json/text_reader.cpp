/*
 * Walks JSON text with one cursor and hands typed readers its strings, numbers, elements and keys,
 * with no tree in between. Methods return false on failure; the first error is kept in the reader,
 * and callers just pass the false upward. A container is read by asking for the next element or
 * key until `more` comes back false and then calling the matching end method, with a `first` flag
 * that the caller keeps between calls. Errors found at the cursor get their line and column at
 * once, while those about a value's meaning may be placed later, once the cursor has moved past
 * that value.
 */
#include "json/text_reader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "text/utf8.hpp"

namespace json {

namespace {

// Takes an int so that the result of peek(), end_of_text included, can be tested directly.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Accepts both cases; the -1 for other bytes is what read_hex4 tests for.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// What a one-letter escape stands for (`n` for a line feed), or 0 when the
// letter is not one; `u` is not, its four hex digits follow.
char simple_escape(char letter)
{
    switch (letter) {
    case '"':
    case '\\':
    case '/':
        return letter;
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return 0;
    }
}

// Whether a decimal number that does not fit a double is too large (rather
// than too small): the power of ten of its first significant digit.
bool overflows(std::string_view number)
{
    // The sign plays no part in the size, so it is stepped over.
    std::size_t i = number.starts_with('-') ? 1 : 0;
    long long magnitude = 0;
    bool seen_significant = false;
    long long integer_digits = 0;
    long long zeros_after_point = 0;
    bool after_point = false;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        char c = number[i];
        if (c == '.') {
            after_point = true;
            continue;
        }
        if (!after_point) {
            // A zero before the first significant digit does not count, so 0.5 has no integer
            // digits and 120 has three.
            if (seen_significant || c != '0') {
                seen_significant = true;
                ++integer_digits;
            }
        } else if (!seen_significant) {
            if (c == '0') {
                ++zeros_after_point;
            } else {
                seen_significant = true;
            }
        }
    }
    // 123.4 has three integer digits and gives 2; 0.001 has two zeros after the point and gives
    // -3.
    magnitude = integer_digits > 0 ? integer_digits - 1 : -(zeros_after_point + 1);
    if (i < number.size()) {
        ++i;
        bool negative = false;
        if (i < number.size() && (number[i] == '+' || number[i] == '-'))
            negative = number[i++] == '-';
        long long exponent = 0;
        for (; i < number.size(); ++i) {
            // The cap keeps a very long exponent from overflowing the sum, and is still far
            // outside the range of a double.
            exponent = std::min<long long>(exponent * 10 + (number[i] - '0'), 1LL << 40);
        }
        magnitude += negative ? -exponent : exponent;
    }
    // The sign alone is enough because the conversion has already found the number out of range:
    // 1e400 gives 400 and 1e-400 gives -400.
    return magnitude > 0;
}

// A decimal number as the integer of its digits scaled by a power of ten.
// While the digits stay within 2^53 and the power within 22, both are exact
// doubles, so one multiplication or division rounds correctly: the very
// double the full conversion gives, at a fraction of its cost.
struct ExactDecimal {
    // Ceiling for the exponent that read_number adds up, which keeps the sum within an int.
    // 1e999999 stops at 100000, to_double refuses that power, and the full conversion takes over.
    static constexpr int beyond_any_exponent = 100000;
    static constexpr std::uint64_t most_exact_digits = std::uint64_t{1} << 53;
    static constexpr int most_exact_power = 22;
    // Repeated multiplication stays exact up to 10^22, because 5^22 is below 2^53 and the factors
    // of two only change the exponent.
    static constexpr std::array<double, most_exact_power + 1> powers_of_ten = [] {
        std::array<double, most_exact_power + 1> out{};
        double power = 1;
        for (double& entry : out) {
            entry = power;
            power *= 10;
        }
        return out;
    }();

    std::uint64_t digits;
    int power;
    // Once false it stays false: a digit has been dropped, so `digits` and `power` no longer
    // describe the number.
    bool fits;

    void add_fraction_digit(int digit)
    {
        if (!fits)
            return;
        // Tested before multiplying, so the product cannot wrap. The result may still pass 2^53 by
        // a few units, which to_double checks again.
        if (digits > most_exact_digits / 10) {
            fits = false;
            return;
        }
        digits = digits * 10 + static_cast<std::uint64_t>(digit);
        --power;
    }
    // Adds to the power left by the fraction digits: 12.5e3 has digits 125 and power -1, then
    // power 2, and so 125 * 100 = 12500.
    void scale(int exponent) { power += exponent; }
    bool to_double(double& out) const
    {
        // The digits before the point may fill all 64 bits while `fits` is still true, so the 2^53
        // limit has to be tested here as well.
        if (!fits || digits > most_exact_digits || power < -most_exact_power || power > most_exact_power)
            return false;
        const auto value = static_cast<double>(digits);
        // Negative powers divide by an exact 10^n, since 10^-n is not exact as a double and would
        // bring in a second rounding: 1.25 is 125 / 100.
        out = power < 0 ? value / powers_of_ten[static_cast<std::size_t>(-power)]
                        : value * powers_of_ten[static_cast<std::size_t>(power)];
        return true;
    }
};

}  // namespace

std::string Number::describe() const
{
    switch (kind) {
    case Kind::unsigned_integer:
        return describe::integer(u);
    case Kind::signed_integer:
        return describe::integer(i);
    case Kind::floating:
        break;
    }
    // An integer too wide for 64 bits also has kind floating; it is described by its own digits
    // rather than by the rounded double.
    if (is_wide_integer())
        return describe::integer_text(wide_integer);
    return describe::floating(f);
}

// Lines count from 1 and the column is the number of bytes between the line start and `at`. With
// `at` just past a byte, that is the byte's column counted from 1. It scans from the beginning of
// the text, so it is meant for the error path, not for each value.
TextReader::Position TextReader::position_of(const char* at) const
{
    Position position{1, 0};
    const char* line_start = begin_;
    for (const char* p = begin_; p < at; ++p) {
        if (*p == '\n') {
            ++position.line;
            line_start = p + 1;
        }
    }
    position.column = static_cast<std::size_t>(at - line_start);
    return position;
}

// Returns false in every case, so that a caller can report and leave in one return statement.
bool TextReader::fail_at(const char* at, std::string_view message)
{
    if (failed_)
        return false;  // the first error met is the one reported
    Position position = position_of(at);
    error_ = ReadError{std::string(message), position.line, position.column};
    failed_ = true;
    return false;
}

// For an offending byte that has already been eaten: the cursor stands just past it.
bool TextReader::fail_here(std::string_view message) { return fail_at(cursor_, message); }

// For an offending byte that was only peeked at: one is added to count it, limited to the end when
// there is no byte left.
bool TextReader::fail_ahead(std::string_view message) { return fail_at(std::min(end_, cursor_ + 1), message); }

// Takes the failure with whatever place it carries, possibly none; place_failure_in can supply one
// later.
bool TextReader::fail(Failure failure)
{
    if (!failed_) {
        error_ = std::move(failure.error);
        failed_ = true;
    }
    return false;
}

bool TextReader::fail_placed(Failure failure)
{
    // Leaving here keeps place_error from putting the present cursor position on an error met
    // earlier.
    if (failed_)
        return false;
    fail(std::move(failure));
    place_error();
    return false;
}

// Fills in only a missing place, so the innermost position survives while the error travels
// outward.
void TextReader::place(ReadError& error) const
{
    if (error.placed())
        return;
    Position position = position_of(cursor_);
    error.line = position.line;
    error.column = position.column;
}

// Each byte is eaten before it is compared, so the column reported is that of the first wrong
// byte. What follows the literal is not looked at: in `nullx` the `x` is left for the next check.
bool TextReader::expect_literal_in_full(std::string_view rest)
{
    for (char expected : rest) {
        if (cursor_ == end_)
            return fail_here("EOF while parsing a value");
        char c = *cursor_++;
        if (c != expected)
            return fail_here("expected ident");
    }
    return true;
}

bool TextReader::expect_end()
{
    if (skip_blanks() != end_of_text)
        return fail_ahead("trailing characters");
    return true;
}

bool TextReader::expect_colon_in_full()
{
    int c = skip_blanks();
    if (c == ':') {
        eat();
        return true;
    }
    if (c == end_of_text)
        return fail_ahead("EOF while parsing an object");
    return fail_ahead("expected `:`");
}

bool TextReader::read_string_in_full(std::string& out)
{
    // Escapes are decoded into `out` itself; a string without one is copied
    // from the text once.
    std::string_view view;
    if (!read_string_in_full(view, out))
        return false;
    // Equal pointers mean that the view is `out` itself, already holding the decoded text;
    // otherwise it points into the source text.
    if (view.data() != out.data())
        out.assign(view);
    return true;
}

// Expects the cursor just after the opening quote. Without escapes the result is a view into the
// source text; with one it is a view of `scratch`, good only until `scratch` is next changed.
bool TextReader::read_string_in_full(std::string_view& out, std::string& scratch)
{
    const char* start = cursor_;
    bool copied = false;
    bool non_ascii = false;
    scratch.clear();
    for (;;) {
        cursor_ = detail::plain_run_end(cursor_, end_, non_ascii);
        if (cursor_ == end_)
            return fail_here("EOF while parsing a string");
        char c = *cursor_;
        if (c == '"') {
            // Only the tail after the last escape is still missing: for `a\nb`, `a` and the line
            // feed are already in `scratch` and `b` is added here.
            if (copied) {
                scratch.append(start, cursor_);
                out = scratch;
            } else {
                out = std::string_view(start, static_cast<std::size_t>(cursor_ - start));
            }
            eat();
            if (non_ascii && !text::is_valid_utf8(out))
                return fail_here("invalid unicode code point");
            return true;
        }
        if (c == '\\') {
            scratch.append(start, cursor_);
            copied = true;
            eat();
            if (!read_escape(scratch))
                return false;
            // Escapes produce well-formed UTF-8, but the check covers them too.
            non_ascii = true;
            // The next plain run begins after the escape; without this the escape's own bytes
            // would be copied too.
            start = cursor_;
            continue;
        }
        eat();
        return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    }
}

bool TextReader::read_escape(std::string& scratch)
{
    if (cursor_ == end_)
        return fail_here("EOF while parsing a string");
    char letter = *cursor_++;
    if (char meant = simple_escape(letter)) {
        scratch += meant;
        return true;
    }
    if (letter == 'u')
        return read_unicode_escape(scratch);
    return fail_here("invalid escape");
}

bool TextReader::read_hex4(std::uint16_t& out)
{
    if (end_ - cursor_ < 4) {
        cursor_ = end_;
        return fail_here("EOF while parsing a string");
    }
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        int digit = hex_value(*cursor_++);
        if (digit < 0)
            return fail_here("invalid escape");
        // Each digit takes the low four bits: 00e9 goes 0, 0, 0xe, 0xe9.
        value = (value << 4) | digit;
    }
    out = static_cast<std::uint16_t>(value);
    return true;
}

bool TextReader::read_unicode_escape(std::string& scratch)
{
    std::uint16_t first = 0;
    if (!read_hex4(first))
        return false;
    if (first >= 0xdc00 && first <= 0xdfff)
        return fail_here("lone leading surrogate in hex escape");
    if (first < 0xd800 || first > 0xdbff) {
        text::append_utf8(scratch, first);
        return true;
    }
    for (char expected : {'\\', 'u'}) {
        if (cursor_ == end_)
            return fail_here("EOF while parsing a string");
        if (*cursor_++ != expected)
            return fail_here("unexpected end of hex escape");
    }
    std::uint16_t second = 0;
    if (!read_hex4(second))
        return false;
    if (second < 0xdc00 || second > 0xdfff)
        return fail_here("lone leading surrogate in hex escape");
    text::append_utf8(scratch, ((static_cast<std::uint32_t>(first - 0xd800) << 10) | (second - 0xdc00)) + 0x10000);
    return true;
}

// Checks escape forms and control characters without decoding. Surrogate pairing and UTF-8 are
// tested only when a string is really read.
bool TextReader::skip_string()
{
    for (;;) {
        bool non_ascii = false;
        cursor_ = detail::plain_run_end(cursor_, end_, non_ascii);
        if (cursor_ == end_)
            return fail_here("EOF while parsing a string");
        char c = *cursor_++;
        if (c == '"')
            return true;
        if (c != '\\')
            return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
        if (cursor_ == end_)
            return fail_here("EOF while parsing a string");
        char letter = *cursor_++;
        if (simple_escape(letter))
            continue;
        if (letter != 'u')
            return fail_here("invalid escape");
        std::uint16_t ignored = 0;
        if (!read_hex4(ignored))
            return false;
    }
}

bool TextReader::read_number(bool negative, Number& out)
{
    // Steps back over the minus that the caller has eaten, so that the full conversion and the
    // wide integer text include it.
    const char* start = negative ? cursor_ - 1 : cursor_;
    if (cursor_ == end_)
        return fail_here("EOF while parsing a value");
    char first = *cursor_++;
    std::uint64_t significand = 0;
    bool integer_overflow = false;
    if (first == '0') {
        if (is_digit(peek()))
            return fail_ahead("invalid number");
    } else if (first >= '1' && first <= '9') {
        significand = static_cast<std::uint64_t>(first - '0');
        while (is_digit(peek())) {
            auto digit = static_cast<std::uint64_t>(*cursor_ - '0');
            // Tests whether the next step would pass the 64-bit maximum, without computing it.
            // After 1844674407370955161 the digit 5 still fits and 6 does not. Later digits are
            // still eaten, so that the cursor reaches the end of the number.
            if (!integer_overflow && significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                integer_overflow = true;
            }
            if (!integer_overflow)
                significand = significand * 10 + digit;
            eat();
        }
    } else {
        return fail_here("invalid number");
    }
    bool fraction_or_exponent = false;
    // The digits as one integer, when they fit, and the power of ten that
    // scales it, for the exact conversion below.
    ExactDecimal decimal{significand, 0, !integer_overflow};
    int c = peek();
    if (c == '.') {
        fraction_or_exponent = true;
        eat();
        if (!is_digit(peek())) {
            return peek() == end_of_text ? fail_ahead("EOF while parsing a value") : fail_ahead("invalid number");
        }
        while (is_digit(peek())) {
            decimal.add_fraction_digit(*cursor_ - '0');
            eat();
        }
        c = peek();
    }
    if (c == 'e' || c == 'E') {
        fraction_or_exponent = true;
        eat();
        bool negative_exponent = false;
        if (peek() == '+' || peek() == '-') {
            negative_exponent = peek() == '-';
            eat();
        }
        if (cursor_ == end_)
            return fail_here("EOF while parsing a value");
        if (!is_digit(*cursor_)) {
            eat();
            return fail_here("invalid number");
        }
        int exponent = 0;
        while (is_digit(peek())) {
            exponent = std::min(exponent * 10 + (*cursor_ - '0'), ExactDecimal::beyond_any_exponent);
            eat();
        }
        decimal.scale(negative_exponent ? -exponent : exponent);
    }
    bool integer = !fraction_or_exponent;
    // Plain integers skip this path so that they keep their integer kind. Negating afterwards also
    // keeps the sign of -0.0.
    if (double value = 0; !integer && decimal.to_double(value)) {
        out.kind = Number::Kind::floating;
        out.f = negative ? -value : value;
        return true;
    }
    if (integer && !integer_overflow) {
        if (!negative) {
            out.kind = Number::Kind::unsigned_integer;
            out.u = significand;
            return true;
        }
        constexpr std::uint64_t most_negative = std::uint64_t{1} << 63;
        if (significand == 0) {
            out.kind = Number::Kind::unsigned_integer;  // -0 is the integer 0
            out.u = 0;
            return true;
        }
        if (significand <= most_negative) {
            out.kind = Number::Kind::signed_integer;
            // 2^63 has no positive counterpart in int64, so the lowest value is given directly
            // instead of by negation.
            out.i = significand == most_negative ? std::numeric_limits<std::int64_t>::min()
                                                 : -static_cast<std::int64_t>(significand);
            return true;
        }
    }
    // Left for the full conversion are integers outside the 64-bit kinds and decimals that the
    // exact path refused.
    if (!read_float(start, out))
        return false;
    if (integer)
        out.wide_integer = std::string_view(start, static_cast<std::size_t>(cursor_ - start));
    return true;
}

bool TextReader::read_float(const char* start, Number& out)
{
    double value = 0;
    auto result = std::from_chars(start, cursor_, value);
    // This result covers both too large and too small, and `value` is not set; a tiny number
    // becomes a zero with its sign, so -1e-400 reads as -0.0.
    if (result.ec == std::errc::result_out_of_range) {
        std::string_view text(start, static_cast<std::size_t>(cursor_ - start));
        if (overflows(text))
            return fail_here("number out of range");
        value = *start == '-' ? -0.0 : 0.0;
    } else if (result.ec != std::errc() || std::isinf(value)) {
        return fail_here("number out of range");
    }
    out.kind = Number::Kind::floating;
    out.f = value;
    return true;
}

bool TextReader::skip_number()
{
    // Only the grammar is checked; the value is never needed.
    int first = peek();
    // The byte is eaten before it is judged, so that fail_here below reports its column.
    if (first != end_of_text)
        eat();
    if (first == '0') {
        if (is_digit(peek()))
            return fail_ahead("invalid number");
    } else if (first >= '1' && first <= '9') {
        while (is_digit(peek()))
            eat();
    } else {
        return fail_here("invalid number");
    }
    if (peek() == '.') {
        eat();
        if (!is_digit(peek()))
            return fail_ahead("invalid number");
        while (is_digit(peek()))
            eat();
    }
    if (peek() == 'e' || peek() == 'E') {
        eat();
        if (peek() == '+' || peek() == '-')
            eat();
        int c = peek();
        if (c != end_of_text)
            eat();
        if (!is_digit(c))
            return fail_here("invalid number");
        while (is_digit(peek()))
            eat();
    }
    return true;
}

bool TextReader::skip_value()
{
    // Iterative, with the open containers kept on a small stack, so that a
    // deeply nested value that nobody reads cannot exhaust the call stack.
    std::string ancestors;
    // The innermost open container is held here and only those around it in `ancestors`, so a flat
    // list adds nothing to the string. 0 means none is held.
    char enclosing = 0;
    for (;;) {
        int c = skip_blanks();
        char frame = 0;
        bool status = true;
        switch (c) {
        case end_of_text:
            return fail_ahead("EOF while parsing a value");
        case 'n':
        case 't':
        case 'f':
            status = read_literal(c);
            break;
        case '-':
            eat();
            status = skip_number();
            break;
        case '"':
            eat();
            status = skip_string();
            break;
        case '[':
        case '{':
            if (enclosing != 0)
                ancestors += enclosing;
            enclosing = 0;
            eat();
            frame = static_cast<char>(c);
            break;
        default:
            if (!is_digit(c))
                return fail_ahead("expected value");
            status = skip_number();
        }
        if (!status)
            return false;
        bool accept_comma = false;
        // A scalar has just ended: go back to the container around it, or finish when there is
        // none.
        if (frame == 0) {
            if (enclosing != 0) {
                frame = enclosing;
                enclosing = 0;
            } else if (!ancestors.empty()) {
                frame = ancestors.back();
                ancestors.pop_back();
            } else {
                return true;
            }
            accept_comma = true;
        }
        // Closes as many containers as end at this point. In `[[1]]`, after the 1, the first `]`
        // takes the outer `[` off `ancestors` and the second finds it empty, which ends the value.
        for (;;) {
            c = skip_blanks();
            if (c == ',' && accept_comma) {
                eat();
                break;
            }
            bool closes = (c == ']' && frame == '[') || (c == '}' && frame == '{');
            if (!closes) {
                if (c == end_of_text) {
                    return fail_ahead(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
                }
                // After a value only a comma or the closer may follow; straight after an opening
                // bracket the loop is left to read the first member.
                if (accept_comma)
                    return fail_ahead(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
                break;
            }
            eat();
            if (ancestors.empty())
                return true;
            frame = ancestors.back();
            ancestors.pop_back();
            accept_comma = true;
        }
        // The key and colon are consumed here, so the outer loop starts at a value for lists and
        // objects alike.
        if (frame == '{') {
            c = skip_blanks();
            if (c == end_of_text)
                return fail_ahead("EOF while parsing an object");
            if (c != '"')
                return fail_ahead("key must be a string");
            eat();
            if (!skip_string())
                return false;
            c = skip_blanks();
            if (c == end_of_text)
                return fail_ahead("EOF while parsing an object");
            if (c != ':')
                return fail_ahead("expected `:`");
            eat();
        }
        enclosing = frame;
    }
}

// Reads the scalar met in order to name it, so a syntax error inside it is reported instead of the
// type error. Arrays and objects are not entered; the cursor stays at their bracket.
bool TextReader::fail_type_ahead(std::string_view expected)
{
    std::string met;
    int c = peek();
    switch (c) {
    case 'n':
    case 't':
    case 'f':
        if (!read_literal(c))
            return false;
        met = c == 'n' ? describe::null() : describe::boolean(c == 't');
        break;
    case '"': {
        eat();
        std::string scratch;
        std::string_view text;
        if (!read_string(text, scratch))
            return false;
        met = describe::string(text);
        break;
    }
    case '[':
        met = describe::sequence();
        break;
    case '{':
        met = describe::map();
        break;
    default: {
        bool negative = c == '-';
        if (!negative && !is_digit(c))
            return fail_ahead("expected value");
        if (negative)
            eat();
        Number number;
        if (!read_number(negative, number))
            return false;
        met = number.describe();
    }
    }
    return fail_placed(invalid_type(met, expected));
}

// Gives a place to an error that has none, after moving the cursor over what follows the failed
// value. If the 1 in `[1, 2]` is refused, the comma and blank are passed and the column is 4.
void TextReader::place_failure_in(char open)
{
    if (error_.placed())
        return;
    if (open == '{') {
        settle_after_failure_in_object();
    } else {
        settle_after_failure_in_array();
    }
    place_error();
}

// Unlike in an array, a comma is left uneaten here, so the place falls before it.
void TextReader::settle_after_failure_in_object()
{
    if (skip_blanks() == '}')
        eat();
}

void TextReader::settle_after_failure_in_array()
{
    int c = skip_blanks();
    if (c == ']') {
        eat();
    } else if (c == ',') {
        eat();
        skip_blanks();
    }
}

// On success `ahead` is either the closer, left uneaten for the end method, or the first byte of
// the next member. `first` must start true and be passed on unchanged, as it decides whether a
// comma is required.
bool TextReader::separator(bool& first, char close, int& ahead)
{
    const bool list = close == ']';
    int c = skip_blanks();
    ahead = c;
    if (c == close)
        return true;
    if (c == ',' && !first) {
        eat();
        c = skip_blanks();
    } else if (c == end_of_text) {
        return fail_ahead(list ? "EOF while parsing a list" : "EOF while parsing an object");
    } else if (!first) {
        return fail_ahead(list ? "expected `,` or `]`" : "expected `,` or `}`");
    }
    first = false;
    // Reached with the closer only after a comma, since a closer without one has returned above.
    if (c == close)
        return fail_ahead("trailing comma");
    if (c == end_of_text)
        return fail_ahead("EOF while parsing a value");
    ahead = c;
    return true;
}

bool TextReader::next_element_in_full(bool& first, bool& more)
{
    int ahead = 0;
    if (!separator(first, ']', ahead))
        return false;
    more = ahead != ']';
    return true;
}

// The caller may stop before the list does, so a comma can mean two things: `]` behind it is a
// trailing comma, anything else is more elements than were wanted.
bool TextReader::end_array_in_full()
{
    int c = skip_blanks();
    if (c == ']') {
        eat();
        return true;
    }
    if (c == ',') {
        eat();
        return skip_blanks() == ']' ? fail_ahead("trailing comma") : fail_ahead("trailing characters");
    }
    if (c == end_of_text)
        return fail_ahead("EOF while parsing a list");
    return fail_ahead("trailing characters");
}

bool TextReader::next_key_in_full(bool& first, bool& more, std::string_view& key, std::string& scratch)
{
    int ahead = 0;
    // Cleared first, so that it is false both at the end of the object and when the separator or
    // the key's opening quote is wrong.
    more = false;
    if (!separator(first, '}', ahead))
        return false;
    if (ahead == '}')
        return true;
    if (ahead != '"')
        return fail_ahead("key must be a string");
    eat();
    more = true;
    // The colon is not read here. The key may be a view of `scratch`, so it must be used before
    // `scratch` is filled again.
    return read_string(key, scratch);
}

bool TextReader::end_object_in_full()
{
    int c = skip_blanks();
    if (c == '}') {
        eat();
        return true;
    }
    if (c == ',')
        return fail_ahead("trailing comma");
    if (c == end_of_text)
        return fail_ahead("EOF while parsing an object");
    return fail_ahead("trailing characters");
}

}  // namespace json
