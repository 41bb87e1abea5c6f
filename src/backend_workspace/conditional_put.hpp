#pragma once
// A write that the backend stores only while its copy is still the one the
// local edit started from; otherwise it answers 409 with its own copy.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "backend_workspace/sender.hpp"

namespace backend_workspace {

// `x-base-updated-at` with the base in decimal.
http::Header base_header(std::int64_t base);

// What "/error/details" selects in a conflict reply, or null.
json::Value conflict_details(const json::Value& reply);

// One PUT with `x-base-updated-at` (the base in decimal, after the content
// type) when a base is given. No value: saved. A value: the backend answered 409, and the value is the
// reply's "/error/details" (its copy of the record), or null when it has none.
std::expected<std::optional<json::Value>, std::string>
put_workspace_object_if_unchanged(Session& session, std::optional<std::int64_t> base, std::string_view collection,
                                  std::string_view id, const std::string& record_json);

}  // namespace backend_workspace
