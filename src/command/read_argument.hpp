#pragma once
// The one place where a command's JSON argument is turned into a typed value: the
// JSON module's strict readers, with their exact error texts.
#include <expected>
#include <string>

#include "json/read.hpp"
#include "json/value.hpp"

namespace command {

template <class T>
std::expected<T, std::string> read_argument(const json::Value& value)
{
    return json::read_value<T>(value);
}

}  // namespace command
