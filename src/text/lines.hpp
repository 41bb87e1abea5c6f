#pragma once
// Text read as lines: a line ends at a line feed, a carriage return before it
// belongs to the line end, and a final line feed does not start an empty line.
#include <string_view>
#include <vector>

namespace text {

std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace text
