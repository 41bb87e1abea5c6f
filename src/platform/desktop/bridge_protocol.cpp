#include "platform/desktop/bridge_protocol.hpp"

#include <fmt/format.h>

#include "json/utf8.hpp"

namespace platform {
namespace {

// JSON text is valid JavaScript; invalid UTF-8 from a command is replaced, not thrown.
std::string as_script_value(const json::Value& value)
{
    return value.dump(-1, ' ', false, json::Value::error_handler_t::replace);
}

// Written text comes from the JSON writer, which copies strings as they are;
// the check keeps a stray invalid byte from costing the page its whole reply.
void append_script_value(std::string& out, const Reply& reply)
{
    if (const json::Text* written = reply.text()) {
        if (json::is_valid_utf8(written->text))
            out += written->text;
        else
            out += json::lossy_utf8(written->text);
        return;
    }
    out += as_script_value(*reply.value());
}

std::expected<BridgeMessage, BridgeError> parse_invoke(const json::Value& message)
{
    auto id = message.find("id");
    if (id == message.end() || !id->is_number_integer())
        return std::unexpected(BridgeError{std::nullopt, "bridge message without a call id"});
    std::int64_t call_id = id->get<std::int64_t>();
    auto command = message.find("cmd");
    if (command == message.end() || !command->is_string())
        return std::unexpected(BridgeError{call_id, "bridge call without a command name"});
    InvokeMessage invoke{call_id, command->get<std::string>()};
    auto args = message.find("args");
    if (args != message.end() && !args->is_null()) {
        if (!args->is_object())
            return std::unexpected(
                BridgeError{call_id, fmt::format("arguments of command {} must be an object", invoke.command)});
        invoke.args = *args;
    }
    return invoke;
}

std::expected<BridgeMessage, BridgeError> parse_emit(const json::Value& message)
{
    auto event = message.find("event");
    if (event == message.end() || !event->is_string())
        return std::unexpected(BridgeError{std::nullopt, "bridge event without a name"});
    EmitMessage emit{event->get<std::string>(), message.value("payload", json::Value()), std::nullopt};
    auto target = message.find("target");
    if (target != message.end() && !target->is_null()) {
        if (!target->is_string())
            return std::unexpected(BridgeError{std::nullopt, "bridge event target must be a label"});
        emit.target = target->get<std::string>();
    }
    return emit;
}

}  // namespace

std::expected<BridgeMessage, BridgeError> parse_bridge_message(std::string_view text)
{
    json::Value message = json::Value::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object())
        return std::unexpected(BridgeError{std::nullopt, "bridge message is not a JSON object"});
    auto kind = message.find("kind");
    if (kind != message.end() && *kind == "invoke")
        return parse_invoke(message);
    if (kind != message.end() && *kind == "emit")
        return parse_emit(message);
    return std::unexpected(BridgeError{std::nullopt, "bridge message of unknown kind"});
}

std::string settle_script(std::int64_t id, bool ok, const Reply& reply)
{
    std::string script =
        fmt::format("window.__zintraBridge && window.__zintraBridge.settle({}, {}, ", id, ok ? "true" : "false");
    append_script_value(script, reply);
    script += ");";
    return script;
}

std::string event_script(std::string_view event, const json::Value& payload)
{
    return fmt::format("window.__zintraBridge && window.__zintraBridge.event({}, {});",
                       as_script_value(json::Value(std::string(event))), as_script_value(payload));
}

std::string label_script(std::string_view label)
{
    return fmt::format("window.__ZINTRA_LABEL__ = {};", as_script_value(json::Value(std::string(label))));
}

}  // namespace platform
