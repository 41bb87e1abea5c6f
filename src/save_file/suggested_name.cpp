/*
 * Turns a suggested name into what the save dialog offers: a bare file name and at most one
 * extension filter. Both start from the same last path component, so a dot in a folder name gives
 * no filter.
 */
#include "save_file/suggested_name.hpp"

#include <vector>

#include "text/utf8.hpp"

namespace save_file {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// A drive such as "C:" is a prefix, not a file name.
bool is_drive(std::string_view component)
{
    return component.size() == 2 && component[1] == ':' &&
           ((component[0] >= 'A' && component[0] <= 'Z') || (component[0] >= 'a' && component[0] <= 'z'));
}

std::vector<std::string_view> components(std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Runs one step past the end so that the last part is cut off too; `i` is tested before
    // `path[i]` is read.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !is_separator(path[i]))
            continue;
        std::string_view part = path.substr(start, i - start);
        if (!part.empty() && part != ".")
            parts.push_back(part);
        start = i + 1;
    }
    return parts;
}

std::optional<std::string_view> last_component(std::string_view name)
{
    auto parts = components(name);
    if (parts.empty())
        return std::nullopt;
    std::string_view last = parts.back();
    // A drive counts as no name just when it stands alone: "C:" gives none, "C:\a.txt" gives
    // "a.txt".
    if (last == ".." || (parts.size() == 1 && is_drive(last)))
        return std::nullopt;
    return last;
}

}  // namespace

std::string suggested_file_name(std::string_view name)
{
    auto last = last_component(name);
    if (!last)
        return "download";
    return text::lossy_utf8(*last);
}

std::optional<platform::FileFilter> extension_filter(std::string_view name)
{
    auto last = last_component(name);
    if (!last)
        return std::nullopt;
    std::size_t dot = last->rfind('.');
    // A name whose one dot comes first, such as ".profile", has no extension; "a.tar.gz" gives
    // "gz".
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    std::string_view extension = last->substr(dot + 1);
    // An empty extension ("report.") or one that is not valid text gets no filter.
    if (extension.empty() || !text::is_valid_utf8(extension))
        return std::nullopt;
    std::string label(extension);
    // Raises ASCII letters and leaves the bytes of other characters alone.
    for (char& c : label)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return platform::FileFilter{std::move(label), {std::string(extension)}};
}

}  // namespace save_file
