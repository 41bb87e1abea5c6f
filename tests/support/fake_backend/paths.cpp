/*
 * Turns a request path into its decoded segments. The path is split at slashes first and each part
 * decoded afterwards, so an encoded slash stays inside its segment.
 */
#include "fake_backend/paths.hpp"

#include <charconv>

namespace fake_backend {

std::string percent_decode(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            unsigned value = 0;
            auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
            // Both digits must be used up; "%4g" stops after one, so its percent sign is copied as
            // it stands.
            if (ec == std::errc{} && end == text.data() + i + 3) {
                out.push_back(static_cast<char>(value));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::vector<std::string> path_segments(std::string_view path)
{
    std::vector<std::string> segments;
    // Skips the leading slash. "/a/" gives "a" and an empty segment, an empty path none.
    std::size_t start = 1;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        segments.push_back(percent_decode(path.substr(start, end - start)));
        start = end + 1;
    }
    return segments;
}

}  // namespace fake_backend
