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

// Whether the eight bytes at `p` are all decimal digits, and if so their
// value, read as a little-endian word at once: each byte less '0' must stay
// within 0..9, which adding 0x46 (to reach 0x80 from '9' + 1) and the
// subtraction's borrow both show in the bytes' high bits.
[[gnu::always_inline]] inline bool eight_digits(const char* p, std::uint64_t& value)
{
    constexpr std::uint64_t ones = 0x0101010101010101;
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if ((((word + ones * 0x46) | (word - ones * '0')) & (ones * 0x80)) != 0)
        return false;
    word -= ones * '0';
    // Pairs of digits, then fours, then all eight, each step a multiply and a mask.
    word = (word * 10 + (word >> 8)) & 0x00ff00ff00ff00ff;
    word = (word * 100 + (word >> 16)) & 0x0000ffff0000ffff;
    value = (word * 10000 + (word >> 32)) & 0xffffffff;
    return true;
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

// The reader keeps the first error it meets. Every reading call returns true
// when it succeeded; on false the error is in the reader (`error()`), and the
// caller returns false in turn without reading on. So the common path carries
// a flag in a register, and only a failure builds a message.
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

    // ---- errors

    bool failed() const { return failed_; }
    // The error met; only meaningful once a call has returned false.
    const ReadError& error() const { return error_; }
    ReadError& error() { return error_; }
    // Records a syntax error placed at the last character read, or at the
    // character ahead. Always false.
    [[gnu::cold]] bool fail_here(std::string_view message);
    [[gnu::cold]] bool fail_ahead(std::string_view message);
    // Records an error that has no place yet, such as a value of the wrong
    // kind: the container around it places it when it closes, or the end of
    // the read does. Always false.
    [[gnu::cold]] bool fail(Failure failure);
    // The same, placed at once at the last character read.
    [[gnu::cold]] bool fail_placed(Failure failure);
    // Takes over the error of a status from the shared tree readers, unplaced.
    bool check(ReadStatus status)
    {
        if (status)
            return true;
        return fail(Failure(std::move(status.error())));
    }
    // The same, placed at once at the last character read.
    bool check_placed(ReadStatus status)
    {
        if (status)
            return true;
        return fail_placed(Failure(std::move(status.error())));
    }
    // Gives the error, if it has no place yet, the place of the last character read.
    void place_error() { place(error_); }
    // After a failure inside an object (`open` is '{') or an array: an error
    // with no place yet is placed where the container closes, when it can.
    [[gnu::cold]] void place_failure_in(char open);

    // ---- structure

    // Nesting of arrays and objects; entering the 128th level fails.
    bool enter()
    {
        if (--remaining_depth_ == 0) [[unlikely]]
            return fail_ahead("recursion limit exceeded");
        return true;
    }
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

    // ---- scalars

    // The rest of a literal whose first character was read ("ull" of null).
    bool expect_literal(std::string_view rest)
    {
        if (remaining() >= rest.size() && detail::same_short_text(std::string_view(cursor_, rest.size()), rest)) {
            cursor_ += rest.size();
            return true;
        }
        return expect_literal_in_full(rest);
    }
    // The literal null, true or false whose first character, `first`, is ahead.
    bool read_literal(int first)
    {
        eat();
        switch (first) {
        case 'n':
            return expect_literal("ull");
        case 't':
            return expect_literal("rue");
        default:
            return expect_literal("alse");
        }
    }
    // A string whose opening quote was read. The view points into the text when
    // no escape was met, else into `scratch`. The common case, plain ASCII up to
    // the closing quote, is settled here; the rest in full.
    bool read_string(std::string_view& out, std::string& scratch)
    {
        bool non_ascii = false;
        const char* stop = detail::plain_run_end(cursor_, end_, non_ascii);
        if (stop != end_ && *stop == '"' && !non_ascii) [[likely]] {
            out = std::string_view(cursor_, static_cast<std::size_t>(stop - cursor_));
            cursor_ = stop + 1;
            return true;
        }
        return read_string_in_full(out, scratch);
    }
    // The same, written straight into `out`; escapes are decoded into it too.
    bool read_string(std::string& out)
    {
        bool non_ascii = false;
        const char* stop = detail::plain_run_end(cursor_, end_, non_ascii);
        if (stop != end_ && *stop == '"' && !non_ascii) [[likely]] {
            // Copied once, with no fill before and no check for overlap. The
            // size handed to the callback is not relied on: this library's
            // version passes the capacity.
            const char* from = cursor_;
            const auto size = static_cast<std::size_t>(stop - from);
            out.resize_and_overwrite(size, [from, size](char* to, std::size_t) {
                std::memcpy(to, from, size);
                return size;
            });
            cursor_ = stop + 1;
            return true;
        }
        return read_string_in_full(out);
    }
    // A number whose sign, if any, was read.
    bool read_number(bool negative, Number& out);
    // The common number ahead, taken here: digits alone, at most 18 of them,
    // with no leading zero and no fraction or exponent after. For anything
    // else false, with nothing taken and no error, for read_number to read in full.
    bool take_plain_integer(std::uint64_t& out)
    {
        constexpr int most_digits = 18;  // never beyond 64 bits
        const char* p = cursor_;
        std::uint64_t value = 0;
        int digits = 0;
        if constexpr (std::endian::native == std::endian::little) {
            for (std::uint64_t eight = 0; end_ - p >= 8 && digits + 8 <= most_digits; p += 8, digits += 8) {
                if (!detail::eight_digits(p, eight))
                    break;
                value = value * 100'000'000 + eight;
            }
        }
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
    bool skip_value();
    // After the first value: blanks only, else "trailing characters".
    bool expect_end();
    // The colon between an object key and its value.
    bool expect_colon()
    {
        if (cursor_ < end_ && *cursor_ == ':') [[likely]] {
            ++cursor_;
            return true;
        }
        return expect_colon_in_full();
    }

    // Fails with a type error naming the value ahead, which is read over when
    // it is a scalar; "expected value" when nothing can start there. Always false.
    [[gnu::cold]] bool fail_type_ahead(std::string_view expected);

    // ---- containers

    // Array and object punctuation shared by every container reader.
    // next_element: `more` is true when an element follows, false at the
    // closing bracket.
    // Compact text (no blanks, a plain next token) takes the short way.
    bool next_element(bool& first, bool& more)
    {
        if (!first) {
            if (end_ - cursor_ >= 2 && cursor_[0] == ',' && !is_blank_or_closing(cursor_[1])) {
                ++cursor_;
                more = true;
                return true;
            }
        } else if (cursor_ < end_ && !is_blank_or_closing(cursor_[0])) {
            first = false;
            more = true;
            return true;
        }
        return next_element_in_full(first, more);
    }
    bool end_array()
    {
        if (cursor_ < end_ && *cursor_ == ']') [[likely]] {
            ++cursor_;
            return true;
        }
        return end_array_in_full();
    }
    // next_key: `more` is true with the key read, false at the closing brace.
    bool next_key(bool& first, bool& more, std::string_view& key, std::string& scratch)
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
    bool end_object()
    {
        if (cursor_ < end_ && *cursor_ == '}') [[likely]] {
            ++cursor_;
            return true;
        }
        return end_object_in_full();
    }

private:
    static bool is_blank_or_closing(char c)
    {
        return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == ']' || c == '}';
    }
    bool expect_literal_in_full(std::string_view rest);
    bool read_string_in_full(std::string_view& out, std::string& scratch);
    bool read_string_in_full(std::string& out);
    bool expect_colon_in_full();
    // The comma or the closing `close` before the next element or member;
    // `ahead` is the character after the comma, or `close` at the end.
    bool separator(bool& first, char close, int& ahead);
    bool next_element_in_full(bool& first, bool& more);
    bool next_key_in_full(bool& first, bool& more, std::string_view& key, std::string& scratch);
    bool end_array_in_full();
    bool end_object_in_full();
    void settle_after_failure_in_object();
    void settle_after_failure_in_array();

    struct Position {
        std::size_t line;
        std::size_t column;
    };
    Position position_of(const char* at) const;
    // Gives an error that has no place yet the place of the last character read.
    void place(ReadError& error) const;
    bool fail_at(const char* at, std::string_view message);
    bool read_escape(std::string& scratch);
    bool read_unicode_escape(std::string& scratch);
    bool read_hex4(std::uint16_t& out);
    bool skip_string();
    bool skip_number();
    bool read_float(const char* start, Number& out);

    const char* begin_;
    const char* cursor_;
    const char* end_;
    int remaining_depth_ = recursion_limit;
    bool failed_ = false;
    ReadError error_;
};

}  // namespace json
