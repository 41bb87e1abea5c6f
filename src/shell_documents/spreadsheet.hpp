#pragma once
// The text of Office Open XML workbooks: each sheet's used range row by row,
// cells separated by tabs.
#include <filesystem>
#include <string>
#include <string_view>

#include "shell_documents/archive.hpp"

namespace shell_documents {

inline constexpr std::size_t most_sheet_rows = 50'000;

Read<std::string> extract_spreadsheet_text(const std::filesystem::path& path);

// A number as a cell shows it: plain decimal notation, no exponent, no ".0".
std::string number_display_text(double value);

}  // namespace shell_documents
