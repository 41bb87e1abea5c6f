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

// The server's stamp of a document that has none of its own (finance),
// answered beside it on its GET and on a PUT's answer: what a later write of
// that document sends as its base.
inline constexpr std::string_view stamp_header = "x-updated-at";

// `x-base-updated-at` with the base in decimal.
http::Header base_header(std::int64_t base);

// The stamp a response carries in `stamp_header`, when it carries a whole number there.
std::optional<std::int64_t> response_stamp(const http::Response& response);

// What "/error/details" selects in a conflict reply, or null.
json::Value conflict_details(const json::Value& reply);

// One PUT with `x-base-updated-at` (the base in decimal, after the content
// type) when a base is given. No value: saved. A value: the backend answered 409, and the value is the
// reply's "/error/details" (its copy of the record), or null when it has none.
std::expected<std::optional<json::Value>, std::string>
put_workspace_object_if_unchanged(Session& session, std::optional<std::int64_t> base, std::string_view collection,
                                  std::string_view id, const std::string& record_json);

// The same PUT, answered with its response, a 2xx or a 409, for a caller
// that reads more of it than its details.
std::expected<http::Response, std::string> put_if_unchanged(Session& session, std::optional<std::int64_t> base,
                                                            std::string_view collection, std::string_view id,
                                                            const std::string& record_json);

}  // namespace backend_workspace
