/*
 * Extracts a PDF's text through poppler, page by page, and tidies it into lines. The pages are
 * joined into one raw string, invalid UTF-8 is replaced, and only then are trailing white space
 * and repeated blank lines removed, so folding also works across page boundaries.
 */
#include "shell_documents/pdf_text.hpp"

#include <memory>
#include <vector>

#include <fmt/format.h>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include "shell_documents/text_layout.hpp"
#include "text/lines.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace shell_documents {
namespace {

// The reader's own complaints about a damaged file would only reach standard error.
void keep_quiet(const std::string&, void*) { }

// `trim_white_space` cuts both ends, so the result is measured from the start of `line` to keep
// its indentation: for two spaces, `ab` and one more space, 2 + 2 = 4 characters remain.
std::string_view trim_end(std::string_view line)
{
    std::string_view trimmed = text::trim_white_space(line);
    if (trimmed.empty())
        return {};
    return line.substr(0, static_cast<std::size_t>(trimmed.data() - line.data()) + trimmed.size());
}

}  // namespace

std::string tidy_pdf_text(std::string_view raw)
{
    std::vector<std::string> lines;
    bool previous_blank = false;
    for (std::string_view line : text::split_lines(raw)) {
        std::string_view kept = trim_end(line);
        if (!kept.empty()) {
            lines.emplace_back(kept);
            previous_blank = false;
        } else if (!previous_blank) {
            lines.emplace_back();
            previous_blank = true;
        }
    }
    drop_trailing_empty_lines(lines);
    return join_lines(lines);
}

Read<std::string> extract_pdf_text(const std::filesystem::path& path)
{
    // Set before loading, so that messages from parsing a damaged file are swallowed as well.
    poppler::set_debug_error_function(keep_quiet, nullptr);
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path.native()));
    if (!document)
        return std::unexpected(std::string("this PDF could not be read: it is damaged or not a PDF"));
    if (document->is_locked())
        return std::unexpected(std::string("this PDF could not be read: it is protected by a password"));
    std::string raw;
    for (int index = 0; index < document->pages(); ++index) {
        std::unique_ptr<poppler::page> page(document->create_page(index));
        // A page that cannot be created is left out and the remaining pages are still read.
        if (!page)
            continue;
        std::vector<char> utf8 = page->text().to_utf8();
        if (!raw.empty())
            raw += '\n';
        raw.append(utf8.begin(), utf8.end());
    }
    return tidy_pdf_text(text::lossy_utf8(raw));
}

}  // namespace shell_documents
