#pragma once
// Errors of the readers: one message, plus the place in the JSON text where
// the reader stopped when the input was text. Values and buffered values
// carry no place.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace json {

struct ReadError {
    std::string message;
    std::size_t line = 0;  // 0 while the error has no place yet
    std::size_t column = 0;

    bool placed() const { return line != 0; }
    // The text the user sees: the message, then " at line L column C" when placed.
    std::string text() const;
};

// A failure on its way to a ReadStatus.
struct Failure {
    Failure(ReadError failure)
        : error(std::move(failure))
    {
    }
    ReadError error;
};

// Success, or the one error met. The error lives on the heap so that the
// common path stays one pointer wide.
class [[nodiscard]] ReadStatus {
public:
    ReadStatus() = default;
    ReadStatus(Failure failure)
        : error_(std::make_unique<ReadError>(std::move(failure.error)))
    {
    }

    explicit operator bool() const { return error_ == nullptr; }
    bool has_value() const { return error_ == nullptr; }
    ReadError& error() { return *error_; }
    const ReadError& error() const { return *error_; }

private:
    std::unique_ptr<ReadError> error_;
};

inline Failure fail(std::string message) { return Failure{ReadError{std::move(message)}}; }

// How the value met is named in type and value errors.
namespace describe {
inline std::string null() { return "null"; }
inline std::string boolean(bool value) { return value ? "boolean `true`" : "boolean `false`"; }
std::string integer(std::int64_t value);
std::string integer(std::uint64_t value);
// An integer too wide for 64 bits, named by its digits as written.
std::string integer_text(std::string_view digits);
std::string floating(double value);
std::string string(std::string_view value);
inline std::string sequence() { return "sequence"; }
inline std::string map() { return "map"; }
}  // namespace describe

// The digits of a float as the type errors show them: shortest round-trip
// digits written out without an exponent, ".0" kept on whole numbers.
std::string display_float(double value);

Failure invalid_type(std::string_view met, std::string_view expected);
Failure invalid_value(std::string_view met, std::string_view expected);
Failure invalid_length(std::size_t length, std::string_view expected);
Failure missing_field(std::string_view key);
Failure duplicate_field(std::string_view key);
// `spellings` in declaration order; the list is phrased as one, two or many.
Failure unknown_variant(std::string_view met, const std::string_view* spellings, std::size_t count);
Failure no_matching_variant(std::string_view enum_name);

// "1 element in sequence" / "N elements in sequence".
std::string elements_in_sequence(std::size_t count);

}  // namespace json
