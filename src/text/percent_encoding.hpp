#pragma once
// Percent-encoding of one URL path segment, so that text from users, other devices
// or the server can never reach another endpoint ("a/b?c" stays one segment).
#include <optional>
#include <string>
#include <string_view>

namespace text {

// Which bytes pass unencoded. The two rules differ on purpose: the workspace API
// has always taken ":" and "@" literally in ids (and every id the program makes
// may hold them), while the realtime endpoints receive only unreserved characters.
enum class SegmentBytes {
    path_characters,  // letters, digits, "-._~" and ":@"
    unreserved,  // letters, digits and "-._~"
};

// Every other byte as "%XX" (upper-case hex). A segment of dots only ("." or "..")
// is encoded whole, so that it stays a name and never moves along the path.
std::string percent_encode_segment(std::string_view text, SegmentBytes passing);

// One segment with each "%XX" decoded, once; none when a "%" is not followed by
// two hex digits.
std::optional<std::string> percent_decode_segment(std::string_view segment);

}  // namespace text
