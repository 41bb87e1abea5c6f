#pragma once
// One request of a thin backend command: method, path and, for writes, the JSON
// body. Ids go into the path as exactly one percent-encoded segment each, so that
// an id such as "a/b?c" or ".." never reaches another endpoint; query values are
// encoded the same way and pairs without a value are left out.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "backend_workspace/sender.hpp"
#include "http/client.hpp"
#include "json/value.hpp"

namespace backend_command {

struct Request {
    http::Method method = http::Method::Get;
    std::string path;
    backend_workspace::JsonBody body;  // compact JSON text, or no body at all
};

// The template with each "{}" replaced, in order, by the next id as one segment.
std::string fill_path(std::string_view path_template, std::initializer_list<std::string_view> ids);

struct QueryPair {
    std::string_view key;  // a fixed word, written as it is
    std::optional<std::string> value;  // none: the pair is left out
};

// "{path}?{key}={value}&..." with the pairs that have a value; the path alone when none has.
std::string append_query_string(std::string path, std::initializer_list<QueryPair> pairs);

// An optional integer as a query value, in decimal.
std::optional<std::string> decimal(std::optional<std::int64_t> value);

// An optional argument as a body member: its value, or null when absent.
template <class T>
json::Value or_null(const std::optional<T>& value)
{
    return value ? json::Value(*value) : json::Value(nullptr);
}

Request get(std::string path);
Request remove(std::string path);
Request post(std::string path, const json::Value& body);
Request patch(std::string path, const json::Value& body);

}  // namespace backend_command
