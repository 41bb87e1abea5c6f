// Extracting the text of a 200-page PDF and of a 50,000-row sheet through the
// document reader process (under its limits) beside the same extraction in
// this process, with the reader's time and peak memory.
//
//   bench_shell_documents            full run (five pairs of each)
//   bench_shell_documents --short    one pair, to check that everything still runs
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "documents/document_files.hpp"
#include "shell_documents/extraction.hpp"
#include "shell_documents/reader_process.hpp"
#include "support/paired_ratio.hpp"

namespace {

namespace fs = std::filesystem;
using namespace shell_documents;

// An outcome holding anything other than DocumentText counts as 0 bytes, so a failed extraction
// and an empty document look the same to measure().
std::size_t text_size(const DocumentOutcome& outcome)
{
    auto* text = std::get_if<DocumentText>(&outcome);
    return text != nullptr ? text->text.size() : 0;
}

// Both lambdas overwrite their byte count on each run, and the reader's also passes `usage` again,
// so the sizes and the reader's CPU and peak memory printed below are read once after the last
// pair, while the times and the ratio are medians over all pairs.
void measure(const char* what, const fs::path& file, int pairs)
{
    ReaderUsage usage;
    std::size_t through_reader = 0;
    std::size_t here = 0;
    bench::PairedTimes times = bench::paired_ratio(
        pairs, [&] { through_reader = text_size(extract_document_text(file, {}, &usage)); },
        [&] { here = text_size(extract_in_this_process(file)); });
    // Zero bytes is reported even when both sides agree on it, because two failed extractions
    // would otherwise pass as equal. The line is only a notice: the timings are still printed and
    // the exit code stays 0.
    if (through_reader == 0 || through_reader != here)
        std::printf("%s: the reader gave %zu bytes of text, this process %zu\n", what, through_reader, here);
    std::printf("%-22s %8.1f ms through the reader (%.1f ms of its CPU, peak %.1f MiB), %8.1f ms in process; "
                "ratio %.2f; %zu bytes of text\n",
                what, times.measured_ms, static_cast<double>(usage.cpu_time.count()) / 1000.0,
                static_cast<double>(usage.peak_memory_bytes) / (1024.0 * 1024.0), times.baseline_ms, times.ratio,
                through_reader);
}

}  // namespace

int main(int argc, char** argv)
{
    bool short_run = bench::take_short_flag(argc, argv);
    documents::use_built_reader();
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zintra-documents-bench-XXXXXX";
    fs::path folder = ::mkdtemp(pattern);

    std::vector<std::vector<std::string>> pages(200);
    for (std::size_t page = 0; page < pages.size(); ++page)
        for (int line = 0; line < 45; ++line)
            pages[page].push_back(fmt::format("Page {} line {}: the quick brown fox jumps over the lazy dog {}",
                                              page + 1, line + 1, page * 45 + line));
    documents::write_pdf(folder / "report.pdf", pages);

    // The columns mix distinct and repeating text: the second cycles through 977 values, so rows 1
    // and 978 both read "item 1", while the first and third differ in every row.
    documents::SheetRows rows;
    for (int row = 1; row <= 50'000; ++row)
        rows.push_back({std::to_string(row), fmt::format("item {}", row % 977), fmt::format("{}.25", row * 3),
                        row % 2 == 0 ? "even" : "odd"});
    documents::write_workbook(folder / "sheet.xlsx", {{"Data", rows}});

    int pairs = short_run ? 1 : 5;
    std::printf("document text extraction, median of %d pairs (ratio: through the reader process / in process)\n",
                pairs);
    measure("200-page PDF", folder / "report.pdf", pairs);
    measure("50,000-row sheet", folder / "sheet.xlsx", pairs);
    fs::remove_all(folder);
    return 0;
}
