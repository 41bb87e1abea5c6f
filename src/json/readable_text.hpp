#pragma once
// Writing text that must be read back later, such as a stored record.
#include <cstddef>
#include <expected>
#include <string>

#include "json/text_reader.hpp"
#include "json/write.hpp"

namespace json {

// The text of `value`, or the reader's own "recursion limit exceeded" when its
// arrays and objects nest deeper than the reader reads back, inside
// `envelope_depth` levels of arrays and objects around it: what is stored must
// stay readable, and so must what carries it.
template <class T>
std::expected<std::string, std::string> write_readable_text(const T& value, std::size_t envelope_depth = 0)
{
    std::string text = write_text(value);
    if (nesting_depth(text) + envelope_depth >= static_cast<std::size_t>(TextReader::recursion_limit))
        return std::unexpected("recursion limit exceeded");
    return text;
}

}  // namespace json
