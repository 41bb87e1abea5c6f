/*
 * Produces the text of Word and PowerPoint files from the XML parts inside their archive. Both
 * extractors open the archive, check that a part can be opened, read it as UTF-8 and pass it to
 * the paragraph extractor; the presentation path first collects and sorts the slide parts by
 * number. An error at any step ends the whole extraction, so no partial text is returned.
 */
#include "shell_documents/office_text.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <vector>

#include <fmt/format.h>

#include "result/try.hpp"
#include "shell_documents/paragraphs.hpp"
#include "shell_documents/text_layout.hpp"

namespace shell_documents {
namespace {

bool can_open(const Archive& archive, std::string_view name)
{
    auto index = archive.find(name);
    return index && archive.openable_entry_size(*index);
}

struct Slide {
    std::uint32_t number;
    std::string name;
};

std::vector<Slide> slides_in_order(const Archive& archive)
{
    std::vector<Slide> slides;
    for (std::uint64_t index = 0; index < archive.entry_count(); ++index) {
        std::string name = archive.entry_name(index);
        if (auto number = parse_slide_entry_name(name))
            slides.push_back({*number, std::move(name)});
    }
    // Numeric order puts slide2 before slide10, whatever the archive's own order. Names that parse
    // to the same number, such as slide1 and slide01, keep their archive order because the sort is
    // stable.
    std::ranges::stable_sort(slides, {}, &Slide::number);
    return slides;
}

}  // namespace

std::optional<std::uint32_t> parse_slide_entry_name(std::string_view name)
{
    constexpr std::string_view prefix = "ppt/slides/slide";
    constexpr std::string_view suffix = ".xml";
    // With `<=` at least one character must remain between prefix and suffix, which keeps the
    // length in the next `substr` from underflowing.
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return std::nullopt;
    std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    std::uint32_t number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The end check rejects names such as slide12a.xml, where parsing stops after 12; a number
    // beyond 32 bits is rejected through `error`.
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

Read<std::string> extract_word_text(const std::filesystem::path& path)
{
    constexpr std::string_view body = "word/document.xml";
    Archive archive = TRY(open_document_archive(path));
    if (!can_open(archive, body))
        return std::unexpected(std::string("this Word document has no readable body part"));
    std::string xml = TRY(read_archive_entry_text(archive, body));
    return join_lines(TRY(extract_xml_paragraphs(xml)));
}

Read<std::string> extract_presentation_text(const std::filesystem::path& path)
{
    Archive archive = TRY(open_document_archive(path));
    std::vector<Slide> slides = slides_in_order(archive);
    if (slides.empty())
        return std::unexpected(std::string("this presentation has no readable slides"));
    std::vector<std::string> lines;
    for (const Slide& slide : slides) {
        if (!can_open(archive, slide.name))
            return std::unexpected(fmt::format("could not open {}", slide.name));
        std::string xml = TRY(read_archive_entry_text(archive, slide.name));
        std::vector<std::string> paragraphs = TRY(extract_xml_paragraphs(xml));
        lines.push_back(fmt::format("== Slide {} ==", slide.number));
        std::ranges::move(paragraphs, std::back_inserter(lines));
        lines.emplace_back();
    }
    drop_trailing_empty_lines(lines);
    return join_lines(lines);
}

}  // namespace shell_documents
