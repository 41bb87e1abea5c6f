#pragma once
// Writing text that must be read back later, such as a stored record.
#include <expected>
#include <string>

#include "json/text_reader.hpp"
#include "json/write.hpp"

namespace json {

// The text of `value`, or the reader's own "recursion limit exceeded" when its
// arrays and objects nest deeper than the reader reads back: what is stored
// must stay readable.
template <class T>
std::expected<std::string, std::string> write_readable_text(const T& value)
{
    std::string text = write_text(value);
    if (nesting_depth(text) >= static_cast<std::size_t>(TextReader::recursion_limit))
        return std::unexpected("recursion limit exceeded");
    return text;
}

}  // namespace json
