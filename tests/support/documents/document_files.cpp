/*
 * Writes small Word, workbook and PDF files from text held in memory. write_word and
 * write_workbook build their XML parts as strings and hand them to write_zip, while write_pdf
 * draws its lines with cairo. In a workbook, sheet_xml collects the text cells of all sheets in
 * one shared list, which is written out only after the last sheet. use_built_reader stands apart
 * and only sets an environment variable.
 */
#include "documents/document_files.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <stdlib.h>
#include <zip.h>

#include <charconv>
#include <stdexcept>

#include <fmt/format.h>

namespace documents {
namespace {

// Works in one pass over the input, so the ampersand of an entity just written is not escaped
// again.
std::string xml_escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The whole text must parse: "-3.5" is a number, while "12 kg", "+5", a leading space and an empty
// string are not.
bool reads_as_number(const std::string& text)
{
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

// Takes a column counted from 0 and builds the letters from the right, in base 26 without a zero
// digit. Column 0 gives A and 25 gives Z; 26 becomes 27, which yields A, leaves 1, and yields A
// again: AA.
std::string column_letters(std::size_t column)
{
    std::string letters;
    for (++column; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    return letters;
}

// Appends the sheet's text cells to shared, which must be the same list for every sheet of a
// workbook, since a cell stores only its index there.
std::string sheet_xml(const SheetRows& rows, std::vector<std::string>& shared)
{
    std::string xml = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        xml += fmt::format(R"(<row r="{}">)", r + 1);
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& cell = rows[r][c];
            std::string reference = column_letters(c) + std::to_string(r + 1);
            // Leaves a gap: the next cell still gets its own column, so an empty A1 does not move
            // B1.
            if (cell.empty())
                continue;
            if (reads_as_number(cell)) {
                xml += fmt::format(R"(<c r="{}"><v>{}</v></c>)", reference, cell);
            } else {
                // The size before the push is the index of the new entry. Repeated texts get an
                // entry each, and escaping waits until the list is written.
                xml += fmt::format(R"(<c r="{}" t="s"><v>{}</v></c>)", reference, shared.size());
                shared.push_back(cell);
            }
        }
        xml += "</row>";
    }
    return xml + "</sheetData></worksheet>";
}

}  // namespace

// Replaces a file already at the path and throws when libzip reports a failure on open, add or
// close.
void write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        throw std::runtime_error("zip_open failed");
    for (const ZipEntry& entry : entries) {
        // The 0 leaves the buffer with the caller, and libzip reads it only in zip_close, so
        // entries must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
        zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error("zip_file_add failed");
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    }
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip_close failed");
}

// Paragraphs go in as raw XML, so the caller supplies the w: elements and escapes their text.
void write_word(const std::filesystem::path& path, const std::vector<std::string>& paragraph_xml)
{
    std::string body = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                       R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)";
    for (const std::string& paragraph : paragraph_xml)
        body += paragraph;
    body += "</w:body></w:document>";
    write_zip(path, {{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", body}});
}

void write_workbook(const std::filesystem::path& path, const std::vector<std::pair<std::string, SheetRows>>& sheets)
{
    std::vector<std::string> shared;
    std::vector<ZipEntry> entries{{"[Content_Types].xml", "<Types/>"}};
    std::string workbook = R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                           R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
    std::string rels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // The r:id here must match the relationship's Id, whose target names the sheet part; all
        // three use i + 1, so the first sheet is rId1 in sheet1.xml.
        workbook +=
            fmt::format(R"(<sheet name="{}" sheetId="{}" r:id="rId{}"/>)", xml_escaped(sheets[i].first), i + 1, i + 1);
        rels +=
            fmt::format(R"(<Relationship Id="rId{}" Type="worksheet" Target="worksheets/sheet{}.xml"/>)", i + 1, i + 1);
        entries.push_back({fmt::format("xl/worksheets/sheet{}.xml", i + 1), sheet_xml(sheets[i].second, shared)});
    }
    // If the first sheet has two texts, they are 0 and 1, and the first text of the second sheet
    // is 2; the list below must keep that order.
    entries.push_back({"xl/workbook.xml", workbook + "</sheets></workbook>"});
    entries.push_back({"xl/_rels/workbook.xml.rels", rels + "</Relationships>"});
    std::string strings = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    for (const std::string& text : shared)
        strings += "<si><t>" + xml_escaped(text) + "</t></si>";
    entries.push_back({"xl/sharedStrings.xml", strings + "</sst>"});
    write_zip(path, entries);
}

void write_pdf(const std::filesystem::path& path, const std::vector<std::vector<std::string>>& pages)
{
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 595, 842);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    for (const auto& lines : pages) {
        double y = 60;
        for (const std::string& line : lines) {
            cairo_move_to(cr, 50, y);
            cairo_show_text(cr, line.c_str());
            y += 16;
        }
        // Ends the page even when it has no lines, so each entry of pages gives one page.
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing the surface completes the file; the context is released first because it draws on
    // the surface.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

// The 1 overrides a value already set; the change holds for the whole process and the children
// that inherit its environment.
void use_built_reader() { ::setenv("ZINTRA_DOCUMENT_READER", ZINTRA_DOCUMENT_READER_PATH, 1); }

}  // namespace documents
