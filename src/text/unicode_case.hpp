#pragma once
// Full Unicode lower-casing (ICU's root locale: the same result whatever the
// user's locale, "İ" becoming "i̇" and "ẞ" becoming "ß").
#include <string>
#include <string_view>

namespace text {

// Bytes that are not valid UTF-8 come out as U+FFFD.
std::string unicode_lower(std::string_view text);

}  // namespace text
