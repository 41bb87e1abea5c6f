#pragma once
// The text work of the assistant's file tools: a file shown as numbered lines within
// a byte budget, with an offset and a limit to page with; and for an edit, finding
// the text to replace whatever line endings the file uses, replacing it, and showing
// the change as a short diff. Pure functions over text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace agent_files {

inline constexpr std::size_t read_budget_bytes = 50000;
inline constexpr std::size_t diff_line_limit = 40;

// The text's lines: split at LF, a CR before it dropped; a final LF starts no
// further line, and an empty text has none.
std::vector<std::string_view> split_lines(std::string_view text);

// Lines `offset` (1-based; 0 or none is 1) to `offset + limit - 1` (all when no
// limit; a limit of 0 shows the offset line alone), each "  42\t<line>\n", with
// notes when lines were left out or the budget ran out.
std::string render_numbered_lines(std::string_view text, std::optional<std::uint32_t> offset,
                                  std::optional<std::uint32_t> limit);

struct EditMatch {
    std::string old_text;  // as found: the given text, or its CR LF or LF form
    std::string new_text;  // in the same line-ending form
    std::vector<std::size_t> positions;  // byte offsets, ascending, never overlapping
};

std::optional<EditMatch> find_edit_matches(std::string_view content, std::string_view old_text,
                                           std::string_view new_text);
std::string apply_edit_matches(std::string_view content, const EditMatch& match, bool replace_all);

struct EditHunk {
    std::vector<std::string> removed;
    std::vector<std::string> added;
    std::size_t line = 1;  // of the first removed (or added) line
};

EditHunk build_edit_hunk(std::string_view content, std::size_t position, std::size_t old_length,
                         std::string_view new_text);
std::string render_edit_hunk(const EditHunk& hunk);

}  // namespace agent_files
