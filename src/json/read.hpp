#pragma once
// Reading typed values from JSON text, a json::Value or a buffered value.
//
//   auto task = json::read_text<Task>(stored_text);        // errors end " at line L column C"
//   auto args = json::read_value<HitRect>(arguments["rect"]);  // errors carry no place
//
// T is any type with a codec: bool, std::string, integers, floating point,
// json::Value, std::optional, std::vector, maps from std::string, and types
// declared in json/form.hpp.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/codec.hpp"

namespace json {

// Reads into `out`, which must be a value just made (T{}), so that a caller
// filling a list reads each element in its place without moving it there. On
// failure `out` is left part read.
template <class T>
std::expected<void, std::string> read_text_into(std::string_view text, T& out)
{
    TextReader reader(text);
    if (!read_whole(reader, out))
        return std::unexpected(reader.error().text());
    return {};
}

template <class T>
std::expected<T, std::string> read_text(std::string_view text)
{
    T out{};
    if (auto read = read_text_into(text, out); !read)
        return std::unexpected(std::move(read.error()));
    return out;
}

template <class T>
std::expected<T, std::string> read_bytes(std::span<const std::uint8_t> bytes)
{
    return read_text<T>(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

template <class T>
std::expected<T, std::string> read_value(const Value& value)
{
    T out{};
    if (auto status = Codec<T>::read_tree(value, out); !status)
        return std::unexpected(status.error().message);
    return out;
}

template <class T>
std::expected<T, std::string> read_buffered(const Buffered& value)
{
    T out{};
    if (auto status = Codec<T>::read_tree(value, out); !status)
        return std::unexpected(status.error().message);
    return out;
}

// The list readers: all or nothing, the first failing element decides.
template <class T>
std::expected<std::vector<T>, std::string> read_list_text(std::string_view text)
{
    return read_text<std::vector<T>>(text);
}
template <class T>
std::expected<std::vector<T>, std::string> read_list_value(const Value& value)
{
    return read_value<std::vector<T>>(value);
}

// A declared record's key matcher: the key's position in the declaration,
// or the number of keys for an undeclared key.
template <class T>
std::size_t match_field(std::string_view key)
{
    return Codec<T>::match(key);
}

// A declared enum's matcher over a spelling (text or raw bytes): the
// enumerator, or the unknown-variant error with the text made valid UTF-8.
template <class E>
std::expected<E, std::string> match_variant(std::string_view spelling)
{
    E out{};
    if (auto status = Codec<E>::match(spelling, out); !status)
        return std::unexpected(status.error().message);
    return out;
}

// The text that names T in type errors ("struct Task", "a sequence", ...).
template <class T>
std::string expecting()
{
    return Codec<T>::expecting();
}

}  // namespace json
