#pragma once
// The readers of a tool call's arguments. Each looks one key up in the
// arguments object (every key is absent when the arguments are not an object),
// checks its JSON type, normalises it and returns it, or an error text that
// names the argument. Keys no reader asks for are ignored.
#include "json/value.hpp"

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace mcp_server {

using ArgResult = std::expected<void, std::string>;
template <class T>
using Read = std::expected<T, std::string>;

// The three outcomes of an update argument: absent keeps the field, null (or
// a blank text) clears it, a value sets it.
struct Keep { };
struct Clear { };
template <class T>
struct Set {
    T value;
};
template <class T>
using FieldUpdate = std::variant<Keep, Clear, Set<T>>;

// The member under `key`, or null when absent (or the arguments are no object).
const json::Value* find_argument(const json::Value& arguments, std::string_view key);

Read<std::string> required_string_arg(const json::Value& arguments, std::string_view key);
Read<std::optional<std::string>> optional_string_arg(const json::Value& arguments, std::string_view key);
Read<std::optional<bool>> optional_bool_arg(const json::Value& arguments, std::string_view key);
Read<FieldUpdate<std::int64_t>> optional_integer_arg(const json::Value& arguments, std::string_view key);
Read<FieldUpdate<std::string>> clearable_string_arg(const json::Value& arguments, std::string_view key);
// `limit`: 50 when absent or null, else clamped to 1..500.
Read<std::size_t> limit_arg(const json::Value& arguments);
// The allowed value that the trimmed, ASCII-lower-cased text equals.
Read<std::optional<std::string>> one_of_arg(const json::Value& arguments, std::string_view key,
                                            std::initializer_list<std::string_view> allowed);
// `tags`: absent or null none; else every element a string, trimmed, blanks dropped.
Read<std::optional<json::Value>> tags_arg(const json::Value& arguments);

// Trimmed of Unicode white space at both ends.
std::string trimmed(std::string_view text);

}  // namespace mcp_server
