#pragma once
// The cursor of the strict JSON text reader. It knows the JSON grammar, the
// syntax error texts and where in the text an error stands; what a value
// means is up to the typed readers that drive it.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "json/error.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace json {

namespace detail {

// The end of the run of plain string bytes at `p`: the first quote, backslash
// or control character, or `end`. Sets `non_ascii` when the run holds a byte
// outside ASCII, so that only such strings pay for the UTF-8 check.
[[gnu::always_inline]] inline const char* plain_run_end(const char* p, const char* end, bool& non_ascii)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i last_control = _mm_set1_epi8(0x1f);
    while (end - p >= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(bytes, last_control), bytes);
        __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)), control);
        auto special_mask = static_cast<unsigned>(_mm_movemask_epi8(special));
        auto high_mask = static_cast<unsigned>(_mm_movemask_epi8(bytes));
        if (special_mask != 0) {
            // Only the bytes before the special one belong to the run.
            non_ascii = non_ascii || (high_mask & ((special_mask & -special_mask) - 1)) != 0;
            return p + __builtin_ctz(special_mask);
        }
        non_ascii = non_ascii || high_mask != 0;
        p += 16;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        // A word at a time, the last one to seven bytes padded with spaces.
        // A flag marks a special byte, or one past it where a borrow ran on:
        // the lowest flag is the first special byte.
        constexpr std::uint64_t ones = 0x0101010101010101;
        constexpr std::uint64_t highs = ones * 0x80;
        constexpr std::uint64_t spaces = ones * ' ';
        auto zero_bytes = [](std::uint64_t word) { return (word - ones) & ~word & highs; };
        for (;;) {
            const auto left = static_cast<std::size_t>(end - p);
            std::uint64_t word;
            if (left >= 8) {
                std::memcpy(&word, p, sizeof word);
            } else if (left >= 4) {
                // Two halves that overlap: each byte lands in its own place.
                std::uint32_t low, high;
                std::memcpy(&low, p, sizeof low);
                std::memcpy(&high, end - 4, sizeof high);
                word = low | (std::uint64_t{high} << (8 * (left - 4))) | (spaces << (8 * left));
            } else if (left > 0) {
                auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i); };
                word = byte(0) | byte(left / 2) | byte(left - 1) | (spaces << (8 * left));
            } else {
                return p;
            }
            std::uint64_t special = zero_bytes(word ^ (ones * '"')) | zero_bytes(word ^ (ones * '\\')) |
                                    ((word - ones * 0x20) & ~word & highs);
            if (special != 0) {
                non_ascii = non_ascii || (word & highs & ((special & -special) - 1)) != 0;
                return p + __builtin_ctzll(special) / 8;
            }
            non_ascii = non_ascii || (word & highs) != 0;
            if (left <= 8)
                return end;
            p += 8;
        }
    }
    for (; p < end; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20)
            return p;
        non_ascii = non_ascii || c >= 0x80;
    }
    return p;
}

// Whether two short texts, such as a key met and a declared one, are equal:
// compared a word at a time, with no call.
[[gnu::always_inline]] inline bool same_short_text(std::string_view a, std::string_view b)
{
    const std::size_t size = a.size();
    if (b.size() != size)
        return false;
    const char* x = a.data();
    const char* y = b.data();
    auto word = [](const char* p) {
        std::uint64_t value;
        std::memcpy(&value, p, sizeof value);
        return value;
    };
    auto half_word = [](const char* p) {
        std::uint32_t value;
        std::memcpy(&value, p, sizeof value);
        return value;
    };
    if (size >= 8) {
        for (std::size_t i = 0; i + 8 < size; i += 8)
            if (word(x + i) != word(y + i))
                return false;
        // The last word overlaps the one before when the size is no multiple of 8.
        return word(x + size - 8) == word(y + size - 8);
    }
    if (size >= 4)
        return half_word(x) == half_word(y) && half_word(x + size - 4) == half_word(y + size - 4);
    for (std::size_t i = 0; i < size; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

}  // namespace detail

// A number as the text wrote it: a non-negative integer (-0 included), a
// negative integer, or anything with a fraction, an exponent or beyond 64
// bits. An integer beyond 64 bits is held as the nearest float, and its digits
// are kept so that errors name the integer that was written.
struct Number {
    enum class Kind : std::uint8_t { unsigned_integer, signed_integer, floating } kind{};
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
    std::string_view wide_integer;  // the digits, sign included, of an integer beyond 64 bits

    bool is_wide_integer() const { return !wide_integer.empty(); }

    std::string describe() const;
};

class TextReader {
public:
    static constexpr int end_of_text = -1;
    static constexpr int recursion_limit = 128;

    explicit TextReader(std::string_view text)
        : begin_(text.data())
        , cursor_(text.data())
        , end_(text.data() + text.size())
    {
    }

    int peek() const { return cursor_ < end_ ? static_cast<unsigned char>(*cursor_) : end_of_text; }
    void eat() { ++cursor_; }
    // Skips space, tab, line feed and carriage return; returns the next character.
    int skip_blanks()
    {
        while (cursor_ < end_) {
            char c = *cursor_;
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r')
                break;
            ++cursor_;
        }
        return peek();
    }

    // An error placed at the last character read, or at the character ahead.
    ReadError error(std::string message) const;
    ReadError peek_error(std::string message) const;
    Failure fail_here(std::string message) const { return Failure(error(std::move(message))); }
    Failure fail_ahead(std::string message) const { return Failure(peek_error(std::move(message))); }
    // Gives an error that has no place yet the place of the last character read.
    void place(ReadError& error) const;
    ReadStatus placed(ReadStatus status) const
    {
        if (!status)
            place(status.error());
        return status;
    }

    // Nesting of arrays and objects; entering the 128th level fails.
    ReadStatus enter();
    void leave() { ++remaining_depth_; }
    // Whether the container being read is the text's outermost one, so that
    // the rest of the text is its own.
    bool in_outermost() const { return remaining_depth_ == recursion_limit - 1; }
    // How far the reader has come, and what is left, in bytes.
    std::size_t offset() const { return static_cast<std::size_t>(cursor_ - begin_); }
    std::string_view text() const { return {begin_, static_cast<std::size_t>(end_ - begin_)}; }
    std::size_t remaining() const { return static_cast<std::size_t>(end_ - cursor_); }

    // Takes `text` when the text ahead starts with exactly it.
    bool take(std::string_view text)
    {
        if (remaining() < text.size() || !detail::same_short_text(std::string_view(cursor_, text.size()), text))
            return false;
        cursor_ += text.size();
        return true;
    }

    // The rest of a literal whose first character was read ("ull" of null).
    ReadStatus expect_literal(std::string_view rest);
    // The literal null, true or false whose first character, `first`, is ahead.
    ReadStatus read_literal(int first);
    // A string whose opening quote was read. The view points into the text when
    // no escape was met, else into `scratch`. The common case, plain ASCII up to
    // the closing quote, is settled here; the rest in full.
    ReadStatus read_string(std::string_view& out, std::string& scratch)
    {
        bool non_ascii = false;
        const char* stop = detail::plain_run_end(cursor_, end_, non_ascii);
        if (stop != end_ && *stop == '"' && !non_ascii) {
            out = std::string_view(cursor_, static_cast<std::size_t>(stop - cursor_));
            cursor_ = stop + 1;
            return {};
        }
        return read_string_in_full(out, scratch);
    }
    // The same, written straight into `out`.
    ReadStatus read_string(std::string& out)
    {
        bool non_ascii = false;
        const char* stop = detail::plain_run_end(cursor_, end_, non_ascii);
        if (stop != end_ && *stop == '"' && !non_ascii) {
            out.assign(cursor_, static_cast<std::size_t>(stop - cursor_));
            cursor_ = stop + 1;
            return {};
        }
        return read_string_in_full(out);
    }
    // A number whose sign, if any, was read.
    ReadStatus read_number(bool negative, Number& out);
    // The common number ahead, taken here: digits alone, at most 18 of them,
    // with no leading zero and no fraction or exponent after. For anything
    // else false, with nothing taken, for read_number to read in full.
    bool take_plain_integer(std::uint64_t& out)
    {
        constexpr int most_digits = 18;  // never beyond 64 bits
        const char* p = cursor_;
        std::uint64_t value = 0;
        int digits = 0;
        for (; p < end_ && digits <= most_digits; ++p, ++digits) {
            const auto digit = static_cast<unsigned char>(*p) - unsigned{'0'};
            if (digit > 9)
                break;
            value = value * 10 + digit;
        }
        if (digits == 0 || digits > most_digits || (digits > 1 && *cursor_ == '0'))
            return false;
        if (p < end_ && (*p == '.' || *p == 'e' || *p == 'E'))
            return false;
        out = value;
        cursor_ = p;
        return true;
    }
    // Reads over one well-formed value of any shape without keeping it.
    ReadStatus skip_value();
    // After the first value: blanks only, else "trailing characters".
    ReadStatus expect_end();
    // The colon between an object key and its value.
    ReadStatus expect_colon()
    {
        if (cursor_ < end_ && *cursor_ == ':') {
            ++cursor_;
            return {};
        }
        return expect_colon_in_full();
    }

    // A type error naming the value ahead, which is read over when it is a
    // scalar; "expected value" when nothing can start there.
    ReadError invalid_type_ahead(std::string_view expected);

    // What an enclosing object or array reader does after a failure inside it
    // before the error gets its place: close the container when it can.
    void settle_after_failure_in_object();
    void settle_after_failure_in_array();

    // Array and object punctuation shared by every container reader.
    // next_element: `more` is true when an element follows, false at the
    // closing bracket.
    // Compact text (no blanks, a plain next token) takes the short way.
    ReadStatus next_element(bool& first, bool& more)
    {
        if (!first) {
            if (end_ - cursor_ >= 2 && cursor_[0] == ',' && !is_blank_or_closing(cursor_[1])) {
                ++cursor_;
                more = true;
                return {};
            }
        } else if (cursor_ < end_ && !is_blank_or_closing(cursor_[0])) {
            first = false;
            more = true;
            return {};
        }
        return next_element_in_full(first, more);
    }
    ReadStatus end_array();
    // next_key: `more` is true with the key read, false at the closing brace.
    ReadStatus next_key(bool& first, bool& more, std::string_view& key, std::string& scratch)
    {
        if (end_ - cursor_ >= 2) {
            if (!first && cursor_[0] == ',' && cursor_[1] == '"') {
                cursor_ += 2;
                more = true;
                return read_string(key, scratch);
            }
            if (first && cursor_[0] == '"') {
                ++cursor_;
                first = false;
                more = true;
                return read_string(key, scratch);
            }
        }
        return next_key_in_full(first, more, key, scratch);
    }
    ReadStatus end_object();

private:
    static bool is_blank_or_closing(char c)
    {
        return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == ']' || c == '}';
    }
    ReadStatus read_string_in_full(std::string_view& out, std::string& scratch);
    ReadStatus read_string_in_full(std::string& out);
    ReadStatus expect_colon_in_full();
    // The comma or the closing `close` before the next element or member;
    // `ahead` is the character after the comma, or `close` at the end.
    ReadStatus separator(bool& first, char close, int& ahead);
    ReadStatus next_element_in_full(bool& first, bool& more);
    ReadStatus next_key_in_full(bool& first, bool& more, std::string_view& key, std::string& scratch);

    struct Position {
        std::size_t line;
        std::size_t column;
    };
    Position position_of(const char* at) const;
    ReadStatus read_escape(std::string& scratch);
    ReadStatus read_unicode_escape(std::string& scratch);
    ReadStatus read_hex4(std::uint16_t& out);
    ReadStatus skip_string();
    ReadStatus skip_number();
    ReadStatus read_float(const char* start, Number& out);

    const char* begin_;
    const char* cursor_;
    const char* end_;
    int remaining_depth_ = recursion_limit;
};

}  // namespace json
