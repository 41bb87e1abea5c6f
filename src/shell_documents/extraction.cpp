/*
 * Turns a file into a document outcome within the calling process. The first bytes separate PDFs
 * and archives from everything else, an archive's part names then settle its kind, and one
 * extractor per kind produces the text. Extractor errors become failures carrying the same
 * sentence, while successful text is cut to length before it is returned.
 */
#include "shell_documents/extraction.hpp"

#include <system_error>

#include <fmt/format.h>

#include "shell_documents/archive.hpp"
#include "shell_documents/office_text.hpp"
#include "shell_documents/pdf_text.hpp"
#include "shell_documents/spreadsheet.hpp"
#include "shell_documents/text_layout.hpp"

namespace shell_documents {
namespace {

Read<std::string> extract_by_kind(DocumentKind kind, const std::filesystem::path& path)
{
    switch (kind) {
    case DocumentKind::pdf:
        return extract_pdf_text(path);
    case DocumentKind::word:
        return extract_word_text(path);
    case DocumentKind::power_point:
        return extract_presentation_text(path);
    case DocumentKind::spreadsheet:
        return extract_spreadsheet_text(path);
    case DocumentKind::zip_archive:
        return list_archive_entries(path);
    }
    return std::unexpected(std::string("unknown document kind"));
}

}  // namespace

std::optional<DocumentKind> detect_office_kind(const std::filesystem::path& path)
{
    auto archive = Archive::open(path);
    if (!archive)
        return std::nullopt;
    // The parts are tried in this order across the whole archive, so one holding both a Word body
    // and a workbook counts as Word wherever the entries stand.
    for (auto [part, kind] : {std::pair{"word/document.xml", DocumentKind::word},
                              std::pair{"ppt/presentation.xml", DocumentKind::power_point},
                              std::pair{"xl/workbook.xml", DocumentKind::spreadsheet}}) {
        for (std::uint64_t index = 0; index < archive->entry_count(); ++index)
            if (archive->entry_name(index) == part)
                return kind;
    }
    return std::nullopt;
}

DocumentOutcome extract_in_this_process(const std::filesystem::path& path)
{
    auto signature = read_signature(path);
    if (!signature)
        return NotADocument{};
    // An archive that cannot be opened, or that has none of the Office parts, falls back to the
    // plain archive kind.
    DocumentKind kind =
        *signature == Signature::pdf ? DocumentKind::pdf : detect_office_kind(path).value_or(DocumentKind::zip_archive);
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return DocumentFailure{error.message()};
    // Checked before any extractor runs. The shift gives whole MiB rounded down, so 70,000,000
    // bytes are reported as 66 MB.
    if (size > most_document_bytes)
        return DocumentFailure{
            fmt::format("this {} is too large to read here ({} MB)", document_kind_name(kind), size >> 20)};
    auto text = extract_by_kind(kind, path);
    if (!text)
        return DocumentFailure{std::move(text).error()};
    return DocumentText{cut_document_text(std::move(*text), document_kind_name(kind))};
}

}  // namespace shell_documents
