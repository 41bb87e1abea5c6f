#pragma once
// Document text extraction: PDFs, Word documents, PowerPoint presentations,
// workbooks and ZIP archives turned into bounded plain text for the text tools.
// It drives libraries that read untrusted files, so only the document reader
// process links it.
#include <filesystem>
#include <optional>

#include "shell_documents/document_outcome.hpp"

namespace shell_documents {

// The extraction itself, in this process.
DocumentOutcome extract_in_this_process(const std::filesystem::path& path);

// Word, PowerPoint or a workbook by the archive's part names; none otherwise.
std::optional<DocumentKind> detect_office_kind(const std::filesystem::path& path);

}  // namespace shell_documents
