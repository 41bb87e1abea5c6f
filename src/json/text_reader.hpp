#pragma once
// The cursor of the strict JSON text reader. It knows the JSON grammar, the
// syntax error texts and where in the text an error stands; what a value
// means is up to the typed readers that drive it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/error.hpp"

namespace json {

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

    // The rest of a literal whose first character was read ("ull" of null).
    ReadStatus expect_literal(std::string_view rest);
    // A string whose opening quote was read. The view points into the text when
    // no escape was met, else into `scratch`.
    ReadStatus read_string(std::string_view& out, std::string& scratch);
    ReadStatus read_string(std::string& out);
    // A number whose sign, if any, was read.
    ReadStatus read_number(bool negative, Number& out);
    // Reads over one well-formed value of any shape without keeping it.
    ReadStatus skip_value();
    // After the first value: blanks only, else "trailing characters".
    ReadStatus expect_end();
    // The colon between an object key and its value.
    ReadStatus expect_colon();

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
    ReadStatus next_element(bool& first, bool& more);
    ReadStatus end_array();
    // next_key: `more` is true with the key read, false at the closing brace.
    ReadStatus next_key(bool& first, bool& more, std::string_view& key, std::string& scratch);
    ReadStatus end_object();

private:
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
