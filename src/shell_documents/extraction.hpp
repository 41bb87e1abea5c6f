#pragma once
// Document text extraction: PDFs, Word documents, PowerPoint presentations,
// workbooks and ZIP archives turned into bounded plain text for the text tools.
// The kind is decided by the content, never by the name.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace shell_documents {

enum class DocumentKind { pdf, word, power_point, spreadsheet, zip_archive };

// The name messages use: "PDF", "Word document" and so on.
std::string_view document_kind_name(DocumentKind kind);

inline constexpr std::uint64_t most_document_bytes = std::uint64_t{64} << 20;

// The caller reads the file as plain text itself.
struct NotADocument { };
struct DocumentText {
    std::string text;
};
// The sentence that says why the document could not be read.
struct DocumentFailure {
    std::string message;
};
using DocumentOutcome = std::variant<NotADocument, DocumentText, DocumentFailure>;

// What the first bytes say: a PDF, a ZIP archive (Office or not), or neither.
// None also for a file that cannot be opened or holds fewer than 4 bytes.
enum class Signature { pdf, zip };
std::optional<Signature> read_signature(const std::filesystem::path& path);

// The extraction itself, in this process. Only the document reader process
// calls it: the libraries it drives read untrusted files.
DocumentOutcome extract_in_this_process(const std::filesystem::path& path);

// Word, PowerPoint or a workbook by the archive's part names; none otherwise.
std::optional<DocumentKind> detect_office_kind(const std::filesystem::path& path);

}  // namespace shell_documents
