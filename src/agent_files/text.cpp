/*
 * Works on file text as bytes, for two uses. For reading, render_numbered_lines splits the text
 * and writes a window of lines until the byte budget is spent. For editing, find_edit_matches
 * gives positions and the replacement in a matching line-ending form, apply_edit_matches builds
 * the new content from them, and build_edit_hunk with render_edit_hunk shows one replacement as a
 * diff. Positions are offsets into the content that was searched, so the later steps need that
 * same content, unchanged.
 */
#include "agent_files/text.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "text/utf8.hpp"

namespace agent_files {
namespace {

// Room kept after a cut line for its marker.
constexpr std::size_t cut_marker_room = 24;

// Zero counts as one digit; 1234 is divided three times and gives 4.
std::size_t decimal_digits(std::size_t value)
{
    std::size_t digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

const char* plural(std::size_t count, const char* one, const char* many) { return count == 1 ? one : many; }

// Only a CR directly before an LF is dropped; a lone CR stays, so "a\r\nb\rc" becomes "a\nb\rc".
std::string lf_form(std::string_view text)
{
    std::string lf;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lf += text[i];
    return lf;
}

std::string crlf_form(std::string_view text)
{
    std::string crlf;
    // Going through the LF form first keeps an existing CR LF from turning into CR CR LF.
    for (char c : lf_form(text)) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}

// The needle must not be empty, or the search would never move on; find_edit_matches skips empty
// forms. Each search starts after the last hit, so "aa" in "aaa" is found once, at 0.
std::vector<std::size_t> occurrences(std::string_view content, std::string_view needle)
{
    std::vector<std::size_t> found;
    for (std::size_t at = content.find(needle); at != std::string_view::npos;
         at = content.find(needle, at + needle.size()))
        found.push_back(at);
    return found;
}

// Copies the lines, because split_lines returns views and a hunk outlives the text it was built
// from.
std::vector<std::string> owned_lines(std::string_view text)
{
    std::vector<std::string> lines;
    for (std::string_view line : split_lines(text))
        lines.emplace_back(line);
    return lines;
}

}  // namespace

std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Only a CR that an LF follows is dropped; a last line without an LF keeps its CR.
        if (end != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return lines;
}

std::string render_numbered_lines(std::string_view text, std::optional<std::uint32_t> offset,
                                  std::optional<std::uint32_t> limit)
{
    auto lines = split_lines(text);
    std::size_t total = lines.size();
    if (total == 0)
        return "(the file is empty)";
    std::size_t first = offset.value_or(0) == 0 ? 1 : *offset;
    if (first > total)
        return fmt::format("(offset {} is past the end of the file; it has {} lines)", first, total);
    // The window is clipped to the file: offset 10 with limit 5 in a file of 12 lines gives
    // min(14, 12) = 12.
    std::size_t last = !limit ? total : *limit == 0 ? first : std::min<std::size_t>(first + *limit - 1, total);
    std::size_t width = std::max<std::size_t>(decimal_digits(last), 4);

    std::string out;
    // The last line written so far; one before the first means none yet.
    std::size_t shown = first - 1;
    for (std::size_t number = first; number <= last; ++number) {
        std::string numbered = fmt::format("{:>{}}\t", number, width);
        std::string_view line = lines[number - 1];
        // The added 1 is the LF. Since a line goes in only when it fits, out never exceeds the
        // budget here and the subtraction cannot wrap. The notes further down are not counted.
        if (numbered.size() + line.size() + 1 <= read_budget_bytes - out.size()) {
            out += numbered;
            out += line;
            out += '\n';
            shown = number;
            continue;
        }
        // A first line too long for the whole budget is cut rather than left out. Otherwise the
        // note would name the same offset again and paging could never get past that line.
        if (number == first) {
            std::size_t room = numbered.size() + cut_marker_room > read_budget_bytes
                                   ? 0
                                   : read_budget_bytes - numbered.size() - cut_marker_room;
            out += numbered;
            out += text::utf8_prefix(line, room);
            out += " …(line truncated)\n";
            shown = number;
        }
        if (shown == last) {
            out += fmt::format("… output capped at {} bytes; that line was cut short.\n", read_budget_bytes);
        } else {
            std::size_t left = last - shown;
            out += fmt::format("… output capped at {} bytes: {} more {} not shown. Read again with offset={}.\n",
                               read_budget_bytes, left, plural(left, "line", "lines"), shown + 1);
        }
        break;
    }
    if (first > 1 || shown < total)
        out += fmt::format("(showing lines {}-{} of {})\n", first, shown, total);
    return out;
}

std::optional<EditMatch> find_edit_matches(std::string_view content, std::string_view old_text,
                                           std::string_view new_text)
{
    // Tried in this order, and the first form that occurs wins, so the text as given is preferred.
    // For "a\nb" in a CR LF file the second form matches, and its new text has CR LF too.
    std::vector<std::pair<std::string, std::string>> candidates{
        {std::string(old_text), std::string(new_text)},
        {crlf_form(old_text), crlf_form(new_text)},
        {lf_form(old_text), lf_form(new_text)},
    };
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const auto& [old_form, new_form] = candidates[i];
        // Text without line ends has three equal forms; searching again for one that was not found
        // is pointless.
        bool tried = std::any_of(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(i),
                                 [&](const auto& earlier) { return earlier.first == old_form; });
        if (tried || old_form.empty())
            continue;
        auto positions = occurrences(content, old_form);
        if (!positions.empty())
            return EditMatch{old_form, new_form, std::move(positions)};
    }
    return std::nullopt;
}

std::string apply_edit_matches(std::string_view content, const EditMatch& match, bool replace_all)
{
    std::string out;
    std::size_t copied = 0;
    for (std::size_t position : match.positions) {
        out.append(content.substr(copied, position - copied));
        out += match.new_text;
        // Skips the old text in the source. Replacing "b" by "X" in "abcabc" at 1 and 4 appends
        // "a", "X", "ca", "X" and then the tail "c".
        copied = position + match.old_text.size();
        if (!replace_all)
            break;
    }
    out.append(content.substr(copied));
    return out;
}

EditHunk build_edit_hunk(std::string_view content, std::size_t position, std::size_t old_length,
                         std::string_view new_text)
{
    // At position 0 the subtraction would wrap and rfind would search the whole content, so that
    // case is handled apart.
    std::size_t before_newline = position == 0 ? std::string_view::npos : content.rfind('\n', position - 1);
    std::size_t start = before_newline == std::string_view::npos ? 0 : before_newline + 1;
    std::size_t end = std::min(content.find('\n', position + old_length), content.size());
    std::string_view region = content.substr(start, end - start);
    std::string changed = std::string(content.substr(start, position - start)) + std::string(new_text) +
                          std::string(content.substr(position + old_length, end - position - old_length));

    EditHunk hunk;
    hunk.removed = owned_lines(region);
    hunk.added = owned_lines(changed);
    hunk.line = 1 + static_cast<std::size_t>(std::count(content.begin(), content.begin() + start, '\n'));
    // In a CR LF file the region stops at the LF, so its last line still ends in
    // the CR of that line end, which is no part of the line.
    if (end < content.size())
        for (auto* lines : {&hunk.removed, &hunk.added})
            if (!lines->empty() && lines->back().ends_with('\r'))
                lines->back().pop_back();
    // Equal lines at the front are dropped and the line number moves with them. For {a} against
    // {a, a} this leaves nothing removed and one "a" added, one line further down.
    while (!hunk.removed.empty() && !hunk.added.empty() && hunk.removed.front() == hunk.added.front()) {
        hunk.removed.erase(hunk.removed.begin());
        hunk.added.erase(hunk.added.begin());
        ++hunk.line;
    }
    while (!hunk.removed.empty() && !hunk.added.empty() && hunk.removed.back() == hunk.added.back()) {
        hunk.removed.pop_back();
        hunk.added.pop_back();
    }
    return hunk;
}

std::string render_edit_hunk(const EditHunk& hunk)
{
    std::string out = fmt::format("@@ line {} @@\n", hunk.line);
    std::size_t total = hunk.removed.size() + hunk.added.size();
    std::size_t written = 0;
    auto write = [&](char sign, const std::string& line) {
        // The limit is shared and removed lines come first: with 30 removed and 25 added, 10 added
        // lines are shown and 15 are reported as more.
        if (written++ < diff_line_limit)
            out += sign + line + '\n';
    };
    for (const auto& line : hunk.removed)
        write('-', line);
    for (const auto& line : hunk.added)
        write('+', line);
    if (total > diff_line_limit) {
        std::size_t more = total - diff_line_limit;
        out += fmt::format("… {} more diff {}\n", more, plural(more, "line", "lines"));
    }
    return out;
}

}  // namespace agent_files
