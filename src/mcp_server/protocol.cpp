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

constexpr std::array<std::string_view, 3> protocol_versions{"2025-06-18", "2025-03-26", "2024-11-05"};

struct RpcRequest {
    std::optional<json::Value> id;
    std::string method;
    json::Value params;
};

struct RpcFailure {
    std::int64_t code;
    std::string message;
};

using MethodOutcome = std::variant<json::Value, RpcFailure>;

// The text of each message's id member as the request wrote it (the last one
// when it is given twice; empty without one), in message order: one entry for
// a single message, one per element of a batch. `body` has been read as JSON.
std::vector<std::string_view> written_ids(std::string_view body)
{
    json::TextReader reader(body);
    std::vector<std::string_view> ids;
    auto read_message = [&]() -> json::ReadStatus {
        std::string_view id;
        if (reader.skip_blanks() != '{') {
            ids.push_back(id);
            return reader.skip_value();
        }
        auto status = json::detail::read_container(reader, '{', [&]() -> json::ReadStatus {
            bool first = true;
            std::string scratch;
            for (;;) {
                std::string_view key;
                bool more = false;
                if (auto status = reader.next_key(first, more, key, scratch); !status || !more)
                    return status;
                const bool is_id = key == "id";
                if (auto status = reader.expect_colon(); !status)
                    return status;
                reader.skip_blanks();
                const std::size_t start = reader.offset();
                if (auto status = reader.skip_value(); !status)
                    return status;
                if (is_id)
                    id = body.substr(start, reader.offset() - start);
            }
        });
        ids.push_back(id);
        return status;
    };
    // The text has been read once already, so neither walk can fail.
    if (reader.skip_blanks() != '[') {
        (void)read_message();
        return ids;
    }
    (void)json::detail::read_container(reader, '[', [&]() -> json::ReadStatus {
        bool first = true;
        for (;;) {
            bool more = false;
            if (auto status = reader.next_element(first, more); !status || !more)
                return status;
            if (auto status = read_message(); !status)
                return status;
        }
    });
    return ids;
}

// A number id that reads back as another number (-0, beyond 64 bits, an
// exponent) would come back to the client as an id it never sent.
bool is_written_back_exactly(const json::Value& id, std::string_view written)
{
    if (!id.is_number())
        return true;
    std::string rewritten;
    json::append_value(rewritten, id);
    return rewritten == written;
}

// A request, or the reply its malformation deserves (none for a notification).
std::variant<RpcRequest, std::optional<json::Value>> parse_request(const json::Value& message,
                                                                   std::string_view written_id)
{
    if (!message.is_object())
        return std::optional<json::Value>(rpc_error(nullptr, -32600, "request must be a JSON object"));
    RpcRequest request;
    if (auto id = message.find("id"); id != message.end()) {
        if (!is_written_back_exactly(*id, written_id))
            return std::optional<json::Value>(
                rpc_error(nullptr, -32600, "the id must be a string, an integer of at most 64 bits or null"));
        request.id = *id;
    }
    auto method = message.find("method");
    if (method == message.end() || !method->is_string()) {
        if (request.id)
            return std::optional<json::Value>(rpc_error(*request.id, -32600, "missing method"));
        return std::optional<json::Value>();
    }
    request.method = method->get<std::string>();
    if (auto params = message.find("params"); params != message.end())
        request.params = *params;
    return request;
}

MethodOutcome call_tool_method(const command::AppHandle& app, const json::Value& params)
{
    const json::Value* name = nullptr;
    if (params.is_object())
        if (auto found = params.find("name"); found != params.end() && found->is_string())
            name = &*found;
    if (!name)
        return RpcFailure{-32602, "missing tool name"};
    const auto& tool = name->get_ref<const std::string&>();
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
    if (method.starts_with("notifications/"))
        return json::Value(nullptr);
    if (method == "ping")
        return json::Value::object();
    return RpcFailure{-32601, fmt::format("unsupported method: {}", method)};
}

}  // namespace

std::optional<json::Value> answer_body(const command::AppHandle& app, std::string_view body)
{
    auto parsed = json::read_text<json::Value>(body);
    if (!parsed)
        return rpc_error(nullptr, -32700, fmt::format("invalid JSON: {}", parsed.error()));
    const auto ids = written_ids(body);
    if (!parsed->is_array())
        return dispatch_message(app, *parsed, ids.front());
    if (parsed->empty())
        return rpc_error(nullptr, -32600, "empty batch");
    json::Value replies = json::Value::array();
    for (std::size_t i = 0; i < parsed->size(); ++i)
        if (auto reply = dispatch_message(app, (*parsed)[i], i < ids.size() ? ids[i] : std::string_view()))
            replies.push_back(std::move(*reply));
    if (replies.empty())
        return std::nullopt;
    return replies;
}

std::optional<json::Value> dispatch_message(const command::AppHandle& app, const json::Value& message,
                                            std::string_view written_id)
{
    auto parsed = parse_request(message, written_id);
    if (auto* refusal = std::get_if<std::optional<json::Value>>(&parsed))
        return std::move(*refusal);
    const auto& request = std::get<RpcRequest>(parsed);
    auto outcome = run_method(app, request);
    if (!request.id)
        return std::nullopt;
    if (auto* failure = std::get_if<RpcFailure>(&outcome))
        return rpc_error(*request.id, failure->code, failure->message);
    return json::Value{{"jsonrpc", "2.0"}, {"id", *request.id}, {"result", std::move(std::get<json::Value>(outcome))}};
}

json::Value rpc_error(const json::Value& id, std::int64_t code, std::string_view message)
{
    return json::Value{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

bool is_supported_protocol_version(std::string_view version)
{
    return std::find(protocol_versions.begin(), protocol_versions.end(), version) != protocol_versions.end();
}

json::Value initialize_result(const json::Value& params)
{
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
    try {
        return value.dump(2);
    } catch (const std::exception&) {
        std::string compact;
        json::append_value(compact, value);
        return compact;
    }
}

}  // namespace mcp_server
