/*
 * Wraps ICU's UTF-16 lower-casing for UTF-8 text and builds the case-insensitive search on it;
 * dates and times are checked by length and separators first, then by digit pairs. Text that
 * cannot be converted is handed back unchanged, so a search still compares it byte for byte.
 */
#include "mcp_server/text_match.hpp"

#include "text/utf8.hpp"

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <chrono>
#include <vector>

namespace mcp_server {
namespace {

// Reads text[at] and text[at + 1] without a length check, so callers test the size first. `out` is
// left alone on failure.
bool two_digits(std::string_view text, std::size_t at, int& out)
{
    if (text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9')
        return false;
    out = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return true;
}

}  // namespace

std::string unicode_lower(std::string_view text)
{
    // Texts from outside are valid UTF-8 (the request reader sees to it); anything
    // else is compared as it stands.
    if (text.empty() || !text::is_valid_utf8(text))
        return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    // UTF-16 never needs more units than UTF-8 needs bytes; the extra one leaves room for the
    // terminator.
    std::vector<UChar> wide(text.size() + 1);
    int32_t wide_length = 0;
    u_strFromUTF8(wide.data(), static_cast<int32_t>(wide.size()), &wide_length, text.data(),
                  static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status))
        return std::string(text);
    // Lower-casing can lengthen text: "İ" is one unit and becomes "i" plus a combining dot, two
    // units.
    std::vector<UChar> lowered(static_cast<std::size_t>(wide_length) * 3 + 1);
    status = U_ZERO_ERROR;
    int32_t lowered_length =
        u_strToLower(lowered.data(), static_cast<int32_t>(lowered.size()), wide.data(), wide_length, "", &status);
    if (U_FAILURE(status))
        return std::string(text);
    // One UTF-16 unit takes at most three UTF-8 bytes; a surrogate pair takes four for its two.
    std::string out(static_cast<std::size_t>(lowered_length) * 3 + 1, '\0');
    int32_t out_length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_length, lowered.data(), lowered_length, &status);
    if (U_FAILURE(status))
        return std::string(text);
    // Cuts the spare zero bytes, which would otherwise count as text in a search.
    out.resize(static_cast<std::size_t>(out_length));
    return out;
}

bool contains_ignore_case(std::string_view haystack, std::string_view needle)
{
    if (needle.empty())
        return true;
    return unicode_lower(haystack).find(unicode_lower(needle)) != std::string::npos;
}

bool is_calendar_date(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    int century = 0, year_in_century = 0, month = 0, day = 0;
    if (!two_digits(text, 0, century) || !two_digits(text, 2, year_in_century) || !two_digits(text, 5, month) ||
        !two_digits(text, 8, day))
        return false;
    // "2024-02-30" gives 20 * 100 + 24 = 2024, month 2, day 30; every pair is numeric, and ok() is
    // what refuses it.
    std::chrono::year_month_day date{std::chrono::year(century * 100 + year_in_century),
                                     std::chrono::month(static_cast<unsigned>(month)),
                                     std::chrono::day(static_cast<unsigned>(day))};
    return date.ok();
}

bool is_time_of_day(std::string_view text)
{
    int hour = 0, minute = 0;
    // The size test must stay first: it keeps both digit reads inside the text.
    return text.size() == 5 && text[2] == ':' && two_digits(text, 0, hour) && two_digits(text, 3, minute) &&
           hour < 24 && minute < 60;
}

}  // namespace mcp_server
