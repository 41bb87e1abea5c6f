/*
 * Helpers that work on finished lines and text: trailing blanks are dropped in place, lines are
 * joined, and a long text is cut by counting decoded characters instead of bytes.
 */
#include "shell_documents/text_layout.hpp"

#include <fmt/format.h>

#include "text/utf8.hpp"

namespace shell_documents {

void drop_trailing_empty_lines(std::vector<std::string>& lines)
{
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
}

std::string join_lines(const std::vector<std::string>& lines)
{
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += '\n';
        joined += lines[i];
    }
    return joined;
}

std::string cut_document_text(std::string text, std::string_view kind_name)
{
    std::size_t characters = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        // Tested only while text remains, so a text of exactly the limit is returned unchanged.
        if (characters == most_document_characters) {
            text.resize(at);
            text += fmt::format("\n… this {} is longer than can be read here; the text above is the start of it",
                                kind_name);
            return text;
        }
        auto code_point = text::decode_utf8_at(text, at);
        // A byte that does not decode counts as one character, so the loop always moves forward.
        at += code_point ? code_point->length : 1;
        ++characters;
    }
    return text;
}

}  // namespace shell_documents
