#pragma once
// The text protocol between a page's bridge module and the native side.
//   page -> native: {"kind":"invoke","id":N,"cmd":"name","args":{...}}
//                   {"kind":"emit","event":"zintra://...","payload":...,"target":"label"|null}
//   native -> page: window.__zintraBridge.settle(id, ok, value)
//                   window.__zintraBridge.event(name, payload)
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/desktop/bridge.hpp"
#include "json/value.hpp"

namespace platform {

struct InvokeMessage {
    std::int64_t id = 0;
    std::string command;
    json::Value args = json::Value::object();
};

struct EmitMessage {
    std::string event;
    json::Value payload;
    std::optional<std::string> target;
};

using BridgeMessage = std::variant<InvokeMessage, EmitMessage>;

struct BridgeError {
    std::optional<std::int64_t> id;  // set when the message still names a call to fail
    std::string message;
};

std::expected<BridgeMessage, BridgeError> parse_bridge_message(std::string_view text);

// A reply written as text is passed through as it stands (invalid UTF-8 replaced).
std::string settle_script(std::int64_t id, bool ok, const Reply& reply);
std::string event_script(std::string_view event, const json::Value& payload);
std::string label_script(std::string_view label);

}  // namespace platform
