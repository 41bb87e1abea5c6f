/*
 * Turns the text of a request body into JSON-RPC replies. answer_body has the body split into
 * messages and hands them in order to answer_message, which runs the method through run_method and
 * wraps what comes back with the request's id. Methods don't build error replies themselves: they
 * return an RpcFailure, and answer_message gives it the id. A tool that runs and fails is not such
 * a failure; its error text comes back as an ordinary result marked isError.
 */
#include "mcp_server/protocol.hpp"

#include "mcp_server/catalogue.hpp"
#include "mcp_server/tools.hpp"
#include "json/format.hpp"
#include "json/read.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <variant>

#include <fmt/format.h>

namespace mcp_server {
namespace {

constexpr std::string_view instructions =
    "Zintra is the user's personal workspace app, running on this machine. These tools read and write the same "
    "tasks and notes the user sees in the app window; every change appears there immediately and syncs to their "
    "other devices.\n\n"
    "Prefer searching before creating \u2014 the user very often already has a task or note for the thing being "
    "discussed, and a duplicate is worse than an edit.\n\n"
    "Note bodies are markdown, and `note_update` replaces a note's content wholesale. Read the note first and send "
    "the full new body: sending only the part you want to change deletes the rest.";

// The order matters: initialize_result offers the first entry to a client that asks for a version
// not listed here, so the preferred one has to stay in front.
constexpr std::array<std::string_view, 3> protocol_versions{"2025-06-18", "2025-03-26", "2024-11-05"};

struct RpcFailure {
    std::int64_t code;
    std::string message;
};

using MethodOutcome = std::variant<json::Value, RpcFailure>;

// An RpcFailure is returned only when no tool was run, for a missing or unknown name. Once
// call_tool has been entered, both its outcomes become a tool result.
MethodOutcome call_tool_method(const command::AppHandle& app, const json::Value& params)
{
    const json::Value* name = nullptr;
    if (params.is_object())
        if (auto found = params.find("name"); found != params.end() && found->is_string())
            name = &*found;
    if (!name)
        return RpcFailure{-32602, "missing tool name"};
    const auto& tool = name->get_ref<const std::string&>();
    // Absent arguments reach the tool as an empty object. A member that is present is passed on as
    // it is, whatever its type, so checking it is left to the tool.
    json::Value arguments = json::Value::object();
    if (auto found = params.find("arguments"); found != params.end())
        arguments = *found;
    if (!is_known_tool(tool))
        return RpcFailure{-32601, fmt::format("unknown tool: {}", tool)};
    auto outcome = call_tool(app, tool, arguments);
    if (!outcome)
        return tool_call_result(std::move(outcome.error()), true);
    return tool_call_result(pretty_text(*outcome), false);
}

MethodOutcome run_method(const command::AppHandle& app, const RpcRequest& request)
{
    const auto& method = request.method;
    if (method == "initialize")
        return initialize_result(request.params);
    if (method == "tools/list")
        return json::Value{{"tools", build_tool_catalogue()}};
    if (method == "tools/call")
        return call_tool_method(app, request.params);
    // The null is discarded when the message has no id, as notifications normally don't. If one
    // does carry an id, the reply holds a null result.
    if (method.starts_with("notifications/"))
        return json::Value(nullptr);
    if (method == "ping")
        return json::Value::object();
    return RpcFailure{-32601, fmt::format("unsupported method: {}", method)};
}

}  // namespace

std::optional<json::Value> answer_body(const command::AppHandle& app, std::string_view body)
{
    // Holds either a reply that refuses the whole body, returned as it is, or the messages read
    // from it.
    auto read = read_body(body);
    if (auto* refusal = std::get_if<json::Value>(&read))
        return std::move(*refusal);
    auto& messages = std::get<BodyRead>(read);
    json::Value replies = json::Value::array();
    // Messages without a reply leave no gap: a batch of two requests and one notification gives an
    // array of two, which the client matches by id.
    for (const auto& message : messages.messages)
        if (auto reply = answer_message(app, message))
            replies.push_back(std::move(*reply));
    // A message sent on its own is answered with a bare object; a batch gets an array even when
    // only one reply is in it.
    if (!messages.batch)
        return replies.empty() ? std::nullopt : std::optional<json::Value>(std::move(replies[0]));
    if (replies.empty())
        return std::nullopt;
    return replies;
}

std::optional<json::Value> answer_message(const command::AppHandle& app, const MessageRead& message)
{
    // A message that could not be read as a request already carries its reply, which may be none,
    // and no method runs for it.
    if (auto* refusal = std::get_if<std::optional<json::Value>>(&message))
        return *refusal;
    const auto& request = std::get<RpcRequest>(message);
    auto outcome = run_method(app, request);
    if (!request.id)
        return std::nullopt;
    if (auto* failure = std::get_if<RpcFailure>(&outcome))
        return rpc_error(*request.id, failure->code, failure->message);
    return json::Value{{"jsonrpc", "2.0"}, {"id", *request.id}, {"result", std::move(std::get<json::Value>(outcome))}};
}

bool is_supported_protocol_version(std::string_view version)
{
    return std::find(protocol_versions.begin(), protocol_versions.end(), version) != protocol_versions.end();
}

json::Value initialize_result(const json::Value& params)
{
    // Stays at the first listed version unless the client names a listed one: "2024-11-05" is
    // echoed back, while an unknown date, a non-string or no version at all gets "2025-06-18".
    std::string_view version = protocol_versions.front();
    if (params.is_object())
        if (auto asked = params.find("protocolVersion"); asked != params.end() && asked->is_string())
            for (auto known : protocol_versions)
                if (asked->get_ref<const std::string&>() == known)
                    version = known;
    return json::Value{
        {"protocolVersion", version},
        {"capabilities", {{"tools", {{"listChanged", false}}}}},
        {"serverInfo", {{"name", "zintra"}, {"title", "Zintra"}, {"version", server_version}}},
        {"instructions", instructions},
    };
}

json::Value tool_call_result(std::string text, bool is_error)
{
    json::Value item = {{"type", "text"}, {"text", std::move(text)}};
    return json::Value{{"content", json::Value::array({std::move(item)})}, {"isError", is_error}};
}

std::string pretty_text(const json::Value& value)
{
    // Should the indented dump throw, the value is still returned in the form append_value writes,
    // so a formatting problem does not lose the outcome of a tool that has already run.
    try {
        return value.dump(2);
    } catch (const std::exception&) {
        std::string compact;
        json::append_value(compact, value);
        return compact;
    }
}

}  // namespace mcp_server
