#pragma once
// Text rules shared by the record normalisers: blank tests and trimming by the
// Unicode White_Space property, ASCII-only lower-casing, and the calendar-date shape.
#include <string>
#include <string_view>

namespace records {

// True for the code points that carry the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// The text without leading and trailing White_Space characters. Bytes that are
// not valid UTF-8 are never treated as white space.
std::string_view trim_white_space(std::string_view text);

// Empty, or made only of White_Space characters.
bool is_blank(std::string_view text);

// A copy in which A to Z become a to z; every other byte, non-ASCII included, stays.
std::string ascii_lower(std::string_view text);

// Exactly "DDDD-DD-DD" with ASCII digits; month and day ranges are not checked.
bool has_iso_date_shape(std::string_view text);

}  // namespace records
