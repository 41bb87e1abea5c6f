#pragma once
// JSON-RPC 2.0 over the endpoint: one message or a batch in, the replies out.
// Methods: initialize, tools/list, tools/call, ping, and every notification
// of the "notifications/" family (accepted, nothing done). No state is kept
// between messages; a message without an id gets no reply, although its
// method runs all the same.
#include "command/app_handle.hpp"
#include "mcp_server/messages.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mcp_server {

inline constexpr std::string_view server_version = "0.31.0";

// The reply to a whole HTTP body (parse, batch split, dispatch in order);
// none when every message was a notification.
std::optional<json::Value> answer_body(const command::AppHandle& app, std::string_view body);

// The reply to one message of a body, or none; its method runs first.
std::optional<json::Value> answer_message(const command::AppHandle& app, const MessageRead& message);

// Whether the MCP revision a client names in its `MCP-Protocol-Version` header is one this server speaks.
bool is_supported_protocol_version(std::string_view version);

json::Value initialize_result(const json::Value& params);
json::Value tool_call_result(std::string text, bool is_error);

// Two spaces per level, members in ascending byte order, no final line feed.
std::string pretty_text(const json::Value& value);

}  // namespace mcp_server
