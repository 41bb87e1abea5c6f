#pragma once
// The body of `tools/call`: picks the tool by name, reads its arguments, runs
// it over the collections and shapes its result. A tool's failure is a text.
#include "command/app_handle.hpp"
#include "json/value.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace mcp_server {

std::expected<json::Value, std::string> call_tool(const command::AppHandle& app, std::string_view name,
                                                  const json::Value& arguments);

}  // namespace mcp_server
