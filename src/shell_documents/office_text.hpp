#pragma once
// The text of Word documents and PowerPoint presentations: their XML parts
// read paragraph by paragraph.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell_documents/archive.hpp"

namespace shell_documents {

// The main body only: headers, footers, notes and comments are not read.
Read<std::string> extract_word_text(const std::filesystem::path& path);

// Each slide in the order of its number, headed "== Slide N ==".
Read<std::string> extract_presentation_text(const std::filesystem::path& path);

// The number of "ppt/slides/slide{N}.xml"; none for any other name.
std::optional<std::uint32_t> parse_slide_entry_name(std::string_view name);

}  // namespace shell_documents
