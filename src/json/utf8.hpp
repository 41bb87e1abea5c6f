#pragma once
#include <string>
#include <string_view>

namespace json {
// True when `text` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);
// `text` with every malformed sequence replaced by U+FFFD, so that bytes
// from outside can be quoted in a message.
std::string lossy_utf8(std::string_view text);
}  // namespace json
