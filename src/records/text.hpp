#pragma once
// Text rules shared by the record normalisers: blank tests and trimming by the
// Unicode White_Space property, ASCII-only lower-casing, and the calendar-date shape.
#include <string>
#include <string_view>

#include "text/white_space.hpp"

namespace records {

using text::is_blank;
using text::is_white_space;
using text::trim_white_space;

// A copy in which A to Z become a to z; every other byte, non-ASCII included, stays.
std::string ascii_lower(std::string_view text);

// Exactly "DDDD-DD-DD" with ASCII digits; month and day ranges are not checked.
bool has_iso_date_shape(std::string_view text);

}  // namespace records
