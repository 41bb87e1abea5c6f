#pragma once
// The shaping every document kind's text shares: lines joined, empty lines at
// the end dropped, and the whole cut to what the tools read.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "shell_documents/document_outcome.hpp"

namespace shell_documents {

void drop_trailing_empty_lines(std::vector<std::string>& lines);

std::string join_lines(const std::vector<std::string>& lines);

// The text cut after `most_document_characters` characters, with the marker
// naming the kind of document, or the text unchanged.
std::string cut_document_text(std::string text, std::string_view kind_name);

}  // namespace shell_documents
