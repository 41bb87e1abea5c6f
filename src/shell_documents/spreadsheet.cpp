/*
 * Turns a workbook archive into plain text, a line for each row that holds text. The sheet list
 * comes first, its part names looked up in the relationships part, then the shared strings, then
 * the sheets in workbook order. Parts are pulled through walk_part, which hands XML events to a
 * visitor; SheetReader is the visitor that keeps state between events and collects cells by row. A
 * byte budget owned by extract_spreadsheet_text is shared by reference across sheets. An error in
 * the workbook part, relationships or shared strings fails the whole read, while an error in one
 * sheet drops that sheet alone.
 */
#include "shell_documents/spreadsheet.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "result/try.hpp"
#include "shell_documents/byte_order.hpp"
#include "shell_documents/text_layout.hpp"
#include "shell_documents/xml_pull.hpp"

namespace shell_documents {
namespace {

// A workbook part may be larger than a document body; the reader process's
// memory limit bounds what it costs.
constexpr std::size_t most_part_bytes = std::size_t{256} << 20;
// Rows past this are refused in a cell reference and clamped in a row's own index.
constexpr std::uint32_t most_rows = 1'048'576;
// The cell text kept in all: enough for the whole text the tools read, however
// many bytes each of its characters takes. One shared string may be referenced
// by any number of cells, so it is counted each time a cell takes it.
constexpr std::size_t most_cell_text_bytes = most_document_characters * 4;
// Equals column XFD, the last one accepted: 24 * 676 + 6 * 26 + 4 = 16,384.
constexpr std::uint32_t most_columns = 16'384;

struct SheetEntry {
    std::string name;
    std::string part;  // the entry name of its worksheet part
};

struct Cell {
    std::uint32_t column;
    std::string text;
};

// Rows by index, each with its cells in the order the part gives them.
using SheetCells = std::map<std::uint32_t, std::vector<Cell>>;

// Fails when the entry is absent or expands past most_part_bytes (268,435,456 bytes). The byte
// order mark is taken off here, so the XML reader starts at the first real character.
Read<std::string> read_part(const Archive& archive, std::string_view name)
{
    auto index = archive.find(name);
    if (!index)
        return std::unexpected(fmt::format("{} is missing", name));
    std::string bytes = TRY(archive.read(*index, most_part_bytes));
    if (bytes.size() > most_part_bytes)
        return std::unexpected(fmt::format("{} expands to more than this can safely read", name));
    return without_byte_order_mark(std::move(bytes));
}

std::string xml_failure(std::string_view part, const XmlError& error)
{
    return fmt::format("{}: {}", part, error.message);
}

// Walks every event of a part; `visit` returns an error text to stop.
template <typename Visit>
Read<void> walk_part(std::string_view part, std::string_view xml, Visit visit)
{
    // The reader and its events are views into `xml`, so a visitor must copy whatever it keeps
    // beyond the caller's buffer.
    XmlPullReader reader(xml);
    for (;;) {
        auto event = reader.next();
        if (!event)
            return std::unexpected(xml_failure(part, event.error()));
        if (event->kind == XmlEventKind::end_of_input)
            return {};
        TRY(visit(*event));
    }
}

// Relationship targets are either absolute within the archive or relative to the workbook's
// folder. "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" both give
// "xl/worksheets/sheet1.xml", since archive entry names carry no leading slash.
std::string part_path(std::string_view target)
{
    if (target.starts_with('/'))
        return std::string(target.substr(1));
    return "xl/" + std::string(target);
}

Read<std::vector<SheetEntry>> read_sheet_entries(const Archive& archive)
{
    // Relationship id to part name. It has to be filled before the workbook is walked, because the
    // sheet elements there refer to their parts by id. Without a relationships part it stays empty
    // and the sheets are still listed.
    std::map<std::string, std::string> targets;
    if (archive.find("xl/_rels/workbook.xml.rels")) {
        std::string rels = TRY(read_part(archive, "xl/_rels/workbook.xml.rels"));
        TRY(walk_part("xl/_rels/workbook.xml.rels", rels, [&](const XmlEvent& event) -> Read<void> {
            if (event.kind != XmlEventKind::start_tag && event.kind != XmlEventKind::empty_tag)
                return {};
            if (local_name(event.name) != "Relationship")
                return {};
            auto id = attribute_value(event.attributes, "Id");
            auto target = attribute_value(event.attributes, "Target");
            if (id && target)
                targets[*id] = part_path(*target);
            return {};
        }));
    }
    std::string workbook = TRY(read_part(archive, "xl/workbook.xml"));
    std::vector<SheetEntry> sheets;
    TRY(walk_part("xl/workbook.xml", workbook, [&](const XmlEvent& event) -> Read<void> {
        if (event.kind != XmlEventKind::start_tag && event.kind != XmlEventKind::empty_tag)
            return {};
        if (local_name(event.name) != "sheet")
            return {};
        auto name = attribute_value(event.attributes, "name");
        // attribute_value compares local names, so "id" finds `r:id` whatever the prefix, and does
        // not match `sheetId`.
        auto id = attribute_value(event.attributes, "id");
        // An id that is missing or unknown leaves the part name empty. The sheet still gets an
        // entry, so it counts when deciding whether headings are needed.
        auto target = id ? targets.find(*id) : targets.end();
        if (name)
            sheets.push_back({*name, target == targets.end() ? std::string() : target->second});
        return {};
    }));
    return sheets;
}

// Cells refer to these strings by position, so the vector must hold one entry for each `si` in
// part order, empty ones included. A workbook without this part gives an empty list, which is
// valid as long as no cell refers to it.
Read<std::vector<std::string>> read_shared_strings(const Archive& archive)
{
    std::vector<std::string> strings;
    constexpr std::string_view part = "xl/sharedStrings.xml";
    if (!archive.find(part))
        return strings;
    std::string xml = TRY(read_part(archive, part));
    // The string being built, set between `<si>` and `</si>`. Formatted runs are joined into it:
    // `<si><r><t>ab</t></r><r><t>cd</t></r></si>` gives "abcd".
    std::optional<std::string> current;
    int text_depth = 0;
    // Above zero inside `rPh`, whose phonetic hints also sit in `t` elements and would otherwise
    // be mixed into the string.
    int phonetic_depth = 0;
    TRY(walk_part(part, xml, [&](const XmlEvent& event) -> Read<void> {
        std::string_view name = local_name(event.name);
        switch (event.kind) {
        case XmlEventKind::start_tag:
            if (name == "si")
                current.emplace();
            text_depth += name == "t";
            phonetic_depth += name == "rPh";
            break;
        case XmlEventKind::empty_tag:
            // `<si/>` has no end tag event, so its empty string is added here; skipping it would
            // shift the index of each string after it.
            if (name == "si")
                strings.emplace_back();
            break;
        case XmlEventKind::end_tag:
            if (name == "si" && current) {
                strings.push_back(std::move(*current));
                current.reset();
            }
            text_depth -= name == "t" && text_depth > 0;
            phonetic_depth -= name == "rPh" && phonetic_depth > 0;
            break;
        case XmlEventKind::text:
            if (current && text_depth > 0 && phonetic_depth == 0)
                *current += event.text;
            break;
        case XmlEventKind::reference:
            if (current && text_depth > 0 && phonetic_depth == 0) {
                auto resolved = resolve_reference(event.name);
                if (!resolved)
                    return std::unexpected(xml_failure(part, resolved.error()));
                *current += resolved->value_or(fmt::format("&{};", event.name));
            }
            break;
        default:
            break;
        }
        return {};
    }));
    return strings;
}

struct CellReference {
    std::uint32_t row;
    std::uint32_t column;
};

// "B12" as (row 12, column 2); none when it is not a cell reference in range.
std::optional<CellReference> parse_cell_reference(std::string_view reference)
{
    std::uint32_t column = 0;
    std::size_t at = 0;
    for (; at < reference.size() && reference[at] >= 'A' && reference[at] <= 'Z'; ++at) {
        // Letters are base 26 digits running from 1 to 26: "AB" gives 1, then 1 * 26 + 2 = 28.
        // Checking the bound after each letter also keeps a long run of letters from overflowing.
        column = column * 26 + static_cast<std::uint32_t>(reference[at] - 'A' + 1);
        if (column > most_columns)
            return std::nullopt;
    }
    std::uint32_t row = 0;
    auto [end, error] = std::from_chars(reference.data() + at, reference.data() + reference.size(), row);
    // Refuses a reference without letters ("12"), without a row ("B"), with anything after the
    // digits ("B12x"), or with row 0, as rows count from 1.
    if (at == 0 || error != std::errc{} || end != reference.data() + reference.size() || row == 0 || row > most_rows)
        return std::nullopt;
    return CellReference{row, column};
}

// Maps a cell's raw value to shown text by its type attribute. A shared string index that is
// malformed or out of range is an error, which ends the reading of that sheet. Any type not named
// here is treated as a number.
Read<std::string> cell_display_text(std::string_view type, std::string_view value,
                                    const std::vector<std::string>& shared)
{
    if (type == "s") {
        std::size_t index = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), index);
        if (error != std::errc{} || end != value.data() + value.size() || index >= shared.size())
            return std::unexpected(fmt::format("shared string {} does not exist", value));
        return shared[index];
    }
    if (type == "b")
        return std::string(value == "1" || value == "true" ? "true" : "false");
    if (type == "str" || type == "inlineStr" || type == "e" || type == "d")
        return std::string(value);
    double number = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // A value that is not wholly a number, or does not fit a double such as "1e400", is shown as
    // written instead of failing the sheet.
    if (error != std::errc{} || end != value.data() + value.size())
        return std::string(value);
    return number_display_text(number);
}

// Collects one sheet's cells from its events. A `c` start tag sets position and type, text inside
// `v` or `t` gathers in value_, and the end tag converts and stores it. Formula text in `f` is
// left out because it does not raise value_depth_. The shared strings and the budget are held by
// reference and must outlive the reader.
class SheetReader {
public:
    // `text_left` is what the cells of every sheet may still hold, in bytes.
    SheetReader(const std::vector<std::string>& shared, std::size_t& text_left)
        : shared_(shared)
        , text_left_(text_left)
    {
    }

    Read<void> take(const XmlEvent& event)
    {
        if (text_left_ == 0)
            return {};  // the text is complete: no cell after this is read
        std::string_view name = local_name(event.name);
        switch (event.kind) {
        case XmlEventKind::start_tag:
        case XmlEventKind::empty_tag:
            if (name == "row")
                start_row(event.attributes);
            else if (name == "c")
                TRY(start_cell(event.attributes, event.kind == XmlEventKind::empty_tag));
            else if ((name == "v" || name == "t") && event.kind == XmlEventKind::start_tag && in_cell_)
                value_depth_++;
            break;
        case XmlEventKind::end_tag:
            if (name == "c")
                TRY(finish_cell());
            else if ((name == "v" || name == "t") && value_depth_ > 0)
                value_depth_--;
            break;
        case XmlEventKind::text:
            if (value_depth_ > 0)
                value_ += event.text;
            break;
        case XmlEventKind::reference:
            if (value_depth_ > 0) {
                auto resolved = resolve_reference(event.name);
                if (!resolved)
                    return std::unexpected(resolved.error().message);
                value_ += resolved->value_or(fmt::format("&{};", event.name));
                has_value_ = true;
            }
            break;
        default:
            break;
        }
        // Checked after the switch, so the start tag alone marks a value: `<v></v>` stores a cell
        // with empty text, while a cell with no `v` or `t` start tag stores nothing.
        if (value_depth_ > 0)
            has_value_ = true;
        return {};
    }

    // Moves the cells out, so call it once, after the walk has ended.
    SheetCells take_cells() { return std::move(cells_); }

private:
    void start_row(std::string_view attributes)
    {
        auto index = attribute_value(attributes, "r");
        // A row without an index follows the previous one. from_chars leaves `row` untouched when
        // it fails, so an unreadable index falls back to the same value.
        std::uint32_t row = row_ + 1;
        if (index)
            std::from_chars(index->data(), index->data() + index->size(), row);
        row_ = std::clamp<std::uint32_t>(row, 1, most_rows);
        // Columns count from 1, so the first cell without a reference becomes column 0 + 1.
        column_ = 0;
    }

    Read<void> start_cell(std::string_view attributes, bool empty)
    {
        auto reference = attribute_value(attributes, "r");
        if (reference) {
            auto cell = parse_cell_reference(*reference);
            if (!cell)
                return std::unexpected(fmt::format("`{}` is not a cell reference", *reference));
            // The cell's own reference overrides the position counted so far, including the row,
            // and later cells without one continue from it.
            row_ = cell->row;
            column_ = cell->column;
        } else {
            column_ = std::min(column_ + 1, most_columns);
        }
        // A cell without a type attribute is numeric, which "n" stands for.
        type_ = attribute_value(attributes, "t").value_or("n");
        value_.clear();
        has_value_ = false;
        // `<c/>` gets no end tag event, so the cell must not be left open. Its column has still
        // been counted, which keeps the cells after it in place.
        in_cell_ = !empty;
        return {};
    }

    Read<void> finish_cell()
    {
        in_cell_ = false;
        value_depth_ = 0;
        if (!has_value_)
            return {};
        std::string text = TRY(cell_display_text(type_, value_, shared_));
        // The cell that crosses the budget is cut to what remains. That brings text_left_ to
        // exactly 0, which take checks for to ignore the rest, and keeps the unsigned subtraction
        // from wrapping.
        if (text.size() > text_left_)
            text.resize(text_left_);
        text_left_ -= text.size();
        cells_[row_].push_back({column_, std::move(text)});
        return {};
    }

    const std::vector<std::string>& shared_;
    std::size_t& text_left_;
    SheetCells cells_;
    std::uint32_t row_ = 0;
    std::uint32_t column_ = 0;
    std::string type_;
    std::string value_;
    bool has_value_ = false;
    bool in_cell_ = false;
    int value_depth_ = 0;
};

Read<SheetCells> read_sheet_cells(const Archive& archive, const SheetEntry& sheet,
                                  const std::vector<std::string>& shared, std::size_t& text_left)
{
    std::string xml = TRY(read_part(archive, sheet.part));
    SheetReader reader(shared, text_left);
    TRY(walk_part(sheet.part, xml, [&](const XmlEvent& event) { return reader.take(event); }));
    return reader.take_cells();
}

// Sorts pointers so that cell texts are not copied, then writes one tab for each column step. With
// first_column 2 and cells "a" in column 2 and "b" in column 4, the line is "a", two tabs, "b".
// The sort is stable, so cells sharing a column are joined in part order with no tab between them.
std::string row_line(const std::vector<Cell>& cells, std::uint32_t first_column)
{
    std::vector<const Cell*> ordered;
    for (const Cell& cell : cells)
        ordered.push_back(&cell);
    std::ranges::stable_sort(ordered, {}, &Cell::column);
    std::string line;
    std::uint32_t column = first_column;
    for (const Cell* cell : ordered) {
        for (; column < cell->column; ++column)
            line += '\t';
        line += cell->text;
    }
    // Cells with empty text at the end of a row leave tabs behind; removing them lets a row of
    // empty cells become an empty line, which append_sheet_lines drops.
    while (line.ends_with('\t'))
        line.pop_back();
    return line;
}

void append_sheet_lines(const SheetEntry& sheet, const SheetCells& cells, std::vector<std::string>& lines)
{
    if (cells.empty())
        return;
    std::uint32_t first_row = cells.begin()->first;
    std::uint32_t last_row = cells.rbegin()->first;
    // The leftmost column used in the whole sheet becomes the left edge of its lines, so rows stay
    // aligned with each other without leading tabs for unused columns.
    std::uint32_t first_column = most_columns;
    for (const auto& [row, row_cells] : cells)
        for (const Cell& cell : row_cells)
            first_column = std::min(first_column, cell.column);
    auto next = cells.begin();
    for (std::uint32_t row = first_row; row <= last_row; ++row) {
        // The limit counts row positions from the first used row, gaps included. If that is row 1,
        // row 50,001 adds the marker and ends the sheet.
        if (row - first_row == most_sheet_rows) {
            lines.push_back(fmt::format("… {} has more rows than can be read here", sheet.name));
            return;
        }
        // `next` points at the first stored row not yet written, so a row number absent from the
        // map is a gap and adds no line.
        if (next == cells.end() || next->first != row)
            continue;
        std::string line = row_line(next->second, first_column);
        ++next;
        if (!line.empty())
            lines.push_back(std::move(line));
    }
}

}  // namespace

std::string number_display_text(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // Fixed notation of a double needs at most about 330 characters: 309 digits for the largest
    // values, and some 324 decimals for the smallest. to_chars without a precision writes the
    // shortest digits that read back as the same value, so 0.1 stays "0.1" and 1e3 becomes "1000".
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, error == std::errc{} ? end : buffer);
    return text == "-0" ? "0" : text;
}

Read<std::string> extract_spreadsheet_text(const std::filesystem::path& path)
{
    auto archive = Archive::open(path);
    if (!archive)
        return std::unexpected(fmt::format("this spreadsheet could not be opened: {}", archive.error()));
    auto sheets = read_sheet_entries(*archive);
    if (!sheets)
        return std::unexpected(fmt::format("this spreadsheet could not be opened: {}", sheets.error()));
    if (sheets->empty())
        return std::unexpected(std::string("this spreadsheet has no sheets"));
    auto shared = read_shared_strings(*archive);
    if (!shared)
        return std::unexpected(fmt::format("this spreadsheet could not be opened: {}", shared.error()));
    bool several = sheets->size() > 1;
    std::vector<std::string> lines;
    std::size_t text_left = most_cell_text_bytes;
    for (const SheetEntry& sheet : *sheets) {
        // Once the budget is spent, the remaining sheets are left out together with their
        // headings.
        if (text_left == 0)
            break;
        auto cells = read_sheet_cells(*archive, sheet, *shared, text_left);
        if (!cells)
            continue;
        // The heading is added after the sheet was read, so a sheet that failed leaves no trace. A
        // single sheet gets no heading.
        if (several)
            lines.push_back(fmt::format("== {} ==", sheet.name));
        append_sheet_lines(sheet, *cells, lines);
        if (several)
            lines.emplace_back();
    }
    // Removes the blank separator left after the last sheet.
    drop_trailing_empty_lines(lines);
    return join_lines(lines);
}

}  // namespace shell_documents
