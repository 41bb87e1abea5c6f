#pragma once
// The compact JSON text form: string escapes, the shortest float form and
// whole JSON values (object members in ascending byte order of their keys).
#include <cstdint>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace json {

struct Buffered;

// Escapes `"`, `\`, \b \t \n \f \r and the other control characters (as
// \u00xx); everything else, `/` and non-ASCII included, is copied as is.
void append_string(std::string& out, std::string_view text);
void append_integer(std::string& out, std::int64_t value);
void append_integer(std::string& out, std::uint64_t value);
// Shortest digits that read back to the same double; whole values keep
// ".0"; exponents from 1e16 up and below 1e-5; NaN and infinities as null.
void append_double(std::string& out, double value);
// Whole values, however deeply nested (the writers keep no call stack per level).
void append_value(std::string& out, const Value& value);
void append_buffered(std::string& out, const Buffered& value);

// How deeply the arrays and objects of a JSON text nest (0 for a scalar), so
// that a writer can refuse text that the reader would refuse to read back.
std::size_t nesting_depth(std::string_view text);

}  // namespace json
