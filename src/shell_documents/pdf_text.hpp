#pragma once
// The text of a PDF, laid out as lines with runs of blank lines folded.
#include <filesystem>
#include <string>

#include "shell_documents/archive.hpp"

namespace shell_documents {

Read<std::string> extract_pdf_text(const std::filesystem::path& path);

// The reader's raw text as lines: trailing white space removed, a run of blank
// lines kept as one empty line, empty lines at the end dropped.
std::string tidy_pdf_text(std::string_view raw);

}  // namespace shell_documents
