#pragma once
// Real document files for tests, written by the libraries that write these
// formats: ZIP archives (and so Office files) through libzip, PDFs through
// cairo. And the document reader process the tests run.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace documents {

struct ZipEntry {
    std::string name;
    std::string content;
};

// Entries compressed with deflate, in this order.
void write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

// A Word document whose body is these paragraphs (each already XML).
void write_word(const std::filesystem::path& path, const std::vector<std::string>& paragraph_xml);

// A workbook: each sheet's name and rows of cells (numbers when they read as
// one, shared strings otherwise, empty cells left out).
using SheetRows = std::vector<std::vector<std::string>>;
void write_workbook(const std::filesystem::path& path, const std::vector<std::pair<std::string, SheetRows>>& sheets);

// A PDF of these pages, each a list of lines of text.
void write_pdf(const std::filesystem::path& path, const std::vector<std::vector<std::string>>& pages);

// Points the document extraction at the reader built beside the tests.
void use_built_reader();

}  // namespace documents
