#pragma once
// Text rules shared by the record normalisers: blank tests and trimming by the
// Unicode White_Space property, ASCII-only lower-casing, and the calendar-date shape.
#include <string>
#include <string_view>

#include "text/ascii.hpp"
#include "text/white_space.hpp"

namespace records {

using text::ascii_lower;
using text::is_blank;
using text::is_white_space;
using text::trim_white_space;

// Exactly "DDDD-DD-DD" with ASCII digits; month and day ranges are not checked.
bool has_iso_date_shape(std::string_view text);

}  // namespace records
