#pragma once
// The twelve tools the server offers, as MCP tool definitions: name, title,
// a description written for the client's model, and the JSON Schema of the
// arguments. Built afresh from constants on every use.
#include "json/value.hpp"

#include <string_view>

namespace mcp_server {

// The definitions, as a JSON array in the catalogue's order.
json::Value build_tool_catalogue();

// Whether a definition has exactly this name (bytes, case-sensitive).
bool is_known_tool(std::string_view name);

}  // namespace mcp_server
