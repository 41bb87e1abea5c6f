#pragma once
// The text protocol between a page's bridge module and the native side.
//   page -> native: JSON text posted to the script message handler "zintra", each
//   message answered once through its own reply:
//     {"kind":"invoke","cmd":"name","args":{...},"pieces":true}
//         resolves with the command's result as JSON text, rejects with its error text;
//         with "pieces", the page joins an answer sent ahead in pieces (AnswerPieces)
//     {"kind":"emit","event":"zintra://...","payload":...,"target":"label"|null}
//         resolves once the event is handed to the windows
//   native -> page: window.__zintraBridge.event(name, payload)
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/desktop/bridge.hpp"
#include "json/form.hpp"
#include "json/value.hpp"

namespace platform {

// The name of the script message handler the pages post to.
inline constexpr const char* bridge_handler_name = "zintra";

// A page posting more than this is refused before its text is read.
inline constexpr std::size_t bridge_message_limit = 16 * 1024 * 1024;

// An upload carries its file of up to 25 MiB as Base64 (about 33.4 MiB) beside its
// name and type, so that one command is given more room.
inline constexpr std::string_view bridge_upload_command = "attachment_upload";
inline constexpr std::size_t bridge_upload_message_limit = 34 * 1024 * 1024;

struct InvokeMessage {
    std::string command;
    json::Value args;  // an object; null when the page sent none
    bool pieces = false;

    static constexpr auto json_form = json::variant_record<InvokeMessage>(
        "BridgeMessage::Invoke", json::required("cmd", &InvokeMessage::command),
        json::optional("args", &InvokeMessage::args), json::optional("pieces", &InvokeMessage::pieces));
};

struct EmitMessage {
    std::string event;
    json::Value payload;
    std::optional<std::string> target;

    static constexpr auto json_form = json::variant_record<EmitMessage>(
        "BridgeMessage::Emit", json::required("event", &EmitMessage::event),
        json::optional("payload", &EmitMessage::payload), json::optional("target", &EmitMessage::target));
};

using BridgeMessage = std::variant<InvokeMessage, EmitMessage>;
constexpr auto json_form(std::type_identity<BridgeMessage>)
{
    return json::internally_tagged<BridgeMessage>("BridgeMessage", "kind", json::alternative("invoke"),
                                                  json::alternative("emit"));
}

// Reads a message with the strict reader and its nesting limit; the error is the
// text the page's call is rejected with.
std::expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text);

// The text a failed call is rejected with: a string reply as it stands, any other
// reply as its JSON text. The rejection carries a C string, so a NUL character
// is written as the six characters \u0000, and the page gets the whole text.
std::string error_text(Reply reply);

std::string event_script(std::string_view event, Reply payload);
std::string label_script(std::string_view label);

}  // namespace platform
