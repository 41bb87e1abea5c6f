#pragma once
// Writing typed values as compact JSON text or as a json::Value. Records are
// written with their keys in declaration order and the write rules of their
// declaration; json::Value objects with their keys in ascending byte order.
//
//   std::string text = json::write_text(task);
//   json::Value row = json::to_value(task);
#include <expected>
#include <string>

#include "json/codec.hpp"

namespace json {

template <class T>
void append_text(std::string& out, const T& value)
{
    Codec<T>::write(out, value);
}

template <class T>
std::string write_text(const T& value)
{
    std::string out;
    Codec<T>::write(out, value);
    return out;
}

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

template <class T>
Value to_value(const T& value)
{
    return Codec<T>::to_value(value);
}

}  // namespace json
