#pragma once
// What reading a document gives, as both sides of the document reader see it:
// the kinds of document, the outcome, and the first bytes that decide whether a
// file is one at all. The kind is decided by the content, never by the name.
#include <cstddef>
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
inline constexpr std::size_t most_document_characters = 4'194'304;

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

}  // namespace shell_documents
