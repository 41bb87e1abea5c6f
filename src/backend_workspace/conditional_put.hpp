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

// One conditional PUT: `Authorization`, `x-zintra-client`, `Content-Type`, then
// `x-base-updated-at` with the base in decimal when a base is given.
std::expected<http::Response, std::string> send_conditional_put_once(Backend& backend, std::optional<std::int64_t> base,
                                                                     http::Client& client, std::string_view base_url,
                                                                     std::string_view path,
                                                                     std::string_view access_token,
                                                                     const std::string& record_json);

// No value: saved. A value: the backend answered 409, and the value is the
// reply's "/error/details" (its copy of the record), or null when it has none.
std::expected<std::optional<json::Value>, std::string>
put_workspace_object_if_unchanged(Backend& backend, std::optional<std::int64_t> base, std::string_view collection,
                                  std::string_view id, const std::string& record_json);

}  // namespace backend_workspace
