#pragma once
// Writing typed values as compact JSON text or as a json::Value. Records are
// written with their keys in declaration order and the write rules of their
// declaration; json::Value objects with their keys in ascending byte order.
//
//   std::string text = json::write_text(task);
//   json::Value row = json::to_value(task);
#include <string>

#include "json/codec.hpp"

namespace json {

template <class T>
void append_text(std::string& out, const T& value)
{
    TextWriter writer(out);
    Codec<T>::write(writer, value);
}

template <class T>
std::string write_text(const T& value)
{
    std::string out;
    append_text(out, value);
    return out;
}

template <class T>
Value to_value(const T& value)
{
    return Codec<T>::to_value(value);
}

}  // namespace json
