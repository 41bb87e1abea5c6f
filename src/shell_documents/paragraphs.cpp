/*
 * Rebuilds paragraphs from the event stream of an XML reader. Tag events go to a collector by
 * local name: `t` elements switch text collection on, tabs and breaks add white space, and the end
 * of a `p` closes a paragraph. A reader error, a reference inside text that fails to resolve, or
 * input that ends with elements still open discards what was collected and returns a sentence
 * instead.
 */
#include "shell_documents/paragraphs.hpp"

#include <fmt/format.h>

#include "shell_documents/xml_pull.hpp"

namespace shell_documents {
namespace {

std::string reader_failure(const XmlError& error)
{
    switch (error.kind) {
    case XmlError::Kind::invalid_reference:
        return fmt::format("this document has an invalid character reference: {}", error.message);
    case XmlError::Kind::undecodable:
        return fmt::format("this document's text could not be decoded: {}", error.message);
    case XmlError::Kind::malformed:
        break;
    }
    return fmt::format("this document's XML is malformed: {}", error.message);
}

// Gathers the paragraph in progress in `current_` and the closed ones in `paragraphs_`. `finish`
// moves the list out, so it is the last call on a collector.
class ParagraphCollector {
public:
    void start(std::string_view name)
    {
        // A `p` that opens while text is pending, as with a nested paragraph, closes that text
        // first so that the two do not run together.
        if (name == "p" && !current_.empty())
            finish_paragraph();
        if (name == "t")
            ++text_elements_;
    }

    void end(std::string_view name)
    {
        if (name == "p")
            finish_paragraph();
        if (name == "t" && text_elements_ > 0)
            --text_elements_;
    }

    // An empty `p` tag adds no line, whereas a `p` with separate start and end tags and no text
    // gives an empty one.
    void empty(std::string_view name)
    {
        if (name == "tab")
            current_ += '\t';
        else if (name == "br" || name == "cr")
            current_ += ' ';
    }

    bool in_text() const { return text_elements_ > 0; }
    void append(std::string_view text) { current_ += text; }

    std::vector<std::string> finish()
    {
        if (!current_.empty())
            finish_paragraph();
        return std::move(paragraphs_);
    }

private:
    void finish_paragraph()
    {
        paragraphs_.push_back(std::move(current_));
        // A moved-from string has an unspecified value, so it is cleared before it is used again.
        current_.clear();
    }

    std::string current_;
    std::vector<std::string> paragraphs_;
    int text_elements_ = 0;
};

}  // namespace

std::expected<std::vector<std::string>, std::string> extract_xml_paragraphs(std::string_view xml)
{
    XmlPullReader reader(xml);
    ParagraphCollector collector;
    for (;;) {
        auto event = reader.next();
        if (!event)
            return std::unexpected(reader_failure(event.error()));
        switch (event->kind) {
        case XmlEventKind::start_tag:
            collector.start(local_name(event->name));
            break;
        case XmlEventKind::end_tag:
            collector.end(local_name(event->name));
            break;
        case XmlEventKind::empty_tag:
            collector.empty(local_name(event->name));
            break;
        case XmlEventKind::text:
            if (collector.in_text())
                collector.append(event->text);
            break;
        case XmlEventKind::reference:
            if (collector.in_text()) {
                auto resolved = resolve_reference(event->name);
                if (!resolved)
                    return std::unexpected(reader_failure(resolved.error()));
                // A reference with no known replacement stays in the text as written, for instance
                // `&name;`.
                collector.append(resolved->value_or(fmt::format("&{};", event->name)));
            }
            break;
        case XmlEventKind::ignored:
            break;
        case XmlEventKind::end_of_input:
            if (reader.open_elements() != 0)
                return std::unexpected(std::string("this document is truncated and could only be read in part"));
            return collector.finish();
        }
    }
}

}  // namespace shell_documents
