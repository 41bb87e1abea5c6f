#pragma once
// Text tests the list filters share: lower case by the full Unicode rules, a
// case-insensitive substring search, and calendar dates and times of day.
#include <string>
#include <string_view>

namespace mcp_server {

// Lower case by the full Unicode rules (a final capital sigma becomes ς).
std::string unicode_lower(std::string_view text);

// Whether the needle occurs in the haystack once both are lower-cased; an
// empty needle occurs everywhere.
bool contains_ignore_case(std::string_view haystack, std::string_view needle);

// "YYYY-MM-DD" naming a real calendar date.
bool is_calendar_date(std::string_view text);
// "HH:MM" with hour 00..23 and minute 00..59.
bool is_time_of_day(std::string_view text);

}  // namespace mcp_server
