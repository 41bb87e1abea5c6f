#pragma once
// The paragraphs of an Office XML part (a Word body, a slide): the text of its
// text runs, tabs and breaks, paragraph by paragraph.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace shell_documents {

// An error is the sentence that says why the part could not be read.
std::expected<std::vector<std::string>, std::string> extract_xml_paragraphs(std::string_view xml);

}  // namespace shell_documents
