#pragma once
// JSON-RPC 2.0 messages as one HTTP body carries them: one message or a batch,
// each either a request to run or the reply its malformation deserves. Read
// with the strict reader and its nesting limit; an id is kept only when the
// reply can write it back exactly as the request wrote it.
#include "json/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mcp_server {

struct RpcRequest {
    std::optional<json::Value> id;  // none: a notification, which gets no reply
    std::string method;
    json::Value params;
};

// A request, or the reply a malformed message gets (none when it gets none).
using MessageRead = std::variant<RpcRequest, std::optional<json::Value>>;

struct BodyRead {
    bool batch = false;  // the replies go back as an array
    std::vector<MessageRead> messages;
};

// The messages of a body, or the one reply to a body that is no JSON text
// (-32700) or an empty batch (-32600).
std::variant<BodyRead, json::Value> read_body(std::string_view body);

json::Value rpc_error(const json::Value& id, std::int64_t code, std::string_view message);

}  // namespace mcp_server
