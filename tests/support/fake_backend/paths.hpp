#pragma once
// Request paths as a real server reads them.
#include <string>
#include <string_view>
#include <vector>

namespace fake_backend {

// "%2F" and its kin back to bytes.
std::string percent_decode(std::string_view text);

// Splits the raw path on "/" first and decodes each segment afterwards, as a
// real server does: an encoded "%2F" stays inside its segment.
std::vector<std::string> path_segments(std::string_view path);

}  // namespace fake_backend
