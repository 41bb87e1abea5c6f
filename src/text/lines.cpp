/*
 * Cuts text into views of the caller's buffer, which must outlive them; "a\r\nb\n" gives "a" and
 * "b", and empty text gives no lines.
 */
#include "text/lines.hpp"

namespace text {

std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace text
