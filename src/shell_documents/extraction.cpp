#include "shell_documents/extraction.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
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

std::string_view document_kind_name(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::pdf:
        return "PDF";
    case DocumentKind::word:
        return "Word document";
    case DocumentKind::power_point:
        return "PowerPoint presentation";
    case DocumentKind::spreadsheet:
        return "spreadsheet";
    case DocumentKind::zip_archive:
        return "zip archive";
    }
    return "document";
}

std::optional<Signature> read_signature(const std::filesystem::path& path)
{
    // Without waiting: a pipe or a device in the folder must not hold the caller.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat metadata { };
    std::array<char, 8> bytes{};
    ssize_t got = ::fstat(fd, &metadata) == 0 && S_ISREG(metadata.st_mode) ? ::read(fd, bytes.data(), bytes.size()) : 0;
    ::close(fd);
    std::string_view head(bytes.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
    if (head.size() < 4)
        return std::nullopt;
    if (head.starts_with("%PDF-"))
        return Signature::pdf;
    if (head.starts_with(std::string_view("PK\x03\x04", 4)) || head.starts_with(std::string_view("PK\x05\x06", 4)))
        return Signature::zip;
    return std::nullopt;
}

std::optional<DocumentKind> detect_office_kind(const std::filesystem::path& path)
{
    auto archive = Archive::open(path);
    if (!archive)
        return std::nullopt;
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
    DocumentKind kind =
        *signature == Signature::pdf ? DocumentKind::pdf : detect_office_kind(path).value_or(DocumentKind::zip_archive);
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return DocumentFailure{error.message()};
    if (size > most_document_bytes)
        return DocumentFailure{
            fmt::format("this {} is too large to read here ({} MB)", document_kind_name(kind), size >> 20)};
    auto text = extract_by_kind(kind, path);
    if (!text)
        return DocumentFailure{std::move(text).error()};
    return DocumentText{cut_document_text(std::move(*text), document_kind_name(kind))};
}

}  // namespace shell_documents
