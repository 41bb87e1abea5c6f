/*
 * Reads the text a page posts into a typed message, and writes errors, events and labels as text
 * for the page. Reading goes from cheap to costly: a size check on the raw text, the strict parse,
 * a second size check against the command actually read, then the arguments. On the way out,
 * payloads go through the reply's own preparation and names through the JSON writer, so both
 * arrive as valid UTF-8.
 */
#include "platform/desktop/bridge_protocol.hpp"

#include <fmt/format.h>

#include "text/utf8.hpp"
#include "json/read.hpp"

namespace platform {
namespace {

// JSON text is valid JavaScript; invalid UTF-8 from a command is replaced, not thrown.
std::string as_script_value(const json::Value& value)
{
    return value.dump(-1, ' ', false, json::Value::error_handler_t::replace);
}

// The page writes "kind" and "cmd" first, so an upload is known by the start of its
// text before the text is read; what the text turns out to hold is checked after.
bool starts_as_upload(std::string_view text)
{
    // Doubled braces are fmt's escape for one. The closing comma means a further field must follow
    // the command; other spacing or key order gets the ordinary limit.
    static const std::string start = fmt::format(R"({{"kind":"invoke","cmd":"{}",)", bridge_upload_command);
    return text.starts_with(start);
}

std::size_t size_limit_of(std::string_view text)
{
    return starts_as_upload(text) ? bridge_upload_message_limit : bridge_message_limit;
}

bool is_upload(const BridgeMessage& message)
{
    const auto* invoke = std::get_if<InvokeMessage>(&message);
    return invoke && invoke->command == bridge_upload_command;
}

std::unexpected<std::string> refused_for_size(std::size_t size, std::size_t limit)
{
    return std::unexpected(fmt::format("bridge message of {} bytes refused: the limit is {} bytes", size, limit));
}

std::string without_nul(std::string text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\0')
            out += "\\u0000";
        else
            out += c;
    }
    return out;
}

}  // namespace

std::expected<BridgeMessage, std::string> parse_bridge_message(std::string_view text)
{
    if (text.size() > size_limit_of(text))
        return refused_for_size(text.size(), size_limit_of(text));
    auto message = json::read_text<BridgeMessage>(text);
    if (!message)
        return std::unexpected(fmt::format("bridge message could not be read: {}", message.error()));
    // The opening characters alone earned the larger limit. A 20 MiB text that starts as an upload
    // but reads as another command stops here.
    if (text.size() > bridge_message_limit && !is_upload(*message))
        return refused_for_size(text.size(), bridge_message_limit);
    if (auto* invoke = std::get_if<InvokeMessage>(&*message)) {
        // Null becomes an empty object, so code that receives a parsed call can rely on an object.
        if (invoke->args.is_null())
            invoke->args = json::Value::object();
        if (!invoke->args.is_object())
            return std::unexpected(fmt::format("arguments of command {} must be an object", invoke->command));
    }
    return message;
}

std::string error_text(Reply reply)
{
    if (const json::Value* value = reply.value(); value && value->is_string())
        return without_nul(text::lossy_utf8(value->get_ref<const std::string&>()));
    // Preparation must come first: page_text() throws while the reply still holds a value.
    reply.prepare_for_page();
    return reply.page_text();
}

std::string event_script(std::string_view event, Reply payload)
{
    payload.prepare_for_page();
    // The guard makes this a no-op in a page without the bridge, and the final semicolon lets
    // scripts be joined end to end.
    return fmt::format("window.__zintraBridge && window.__zintraBridge.event({}, {});",
                       as_script_value(json::Value(std::string(event))), payload.page_text());
}

std::string label_script(std::string_view label)
{
    return fmt::format("window.__ZINTRA_LABEL__ = {};", as_script_value(json::Value(std::string(label))));
}

}  // namespace platform
