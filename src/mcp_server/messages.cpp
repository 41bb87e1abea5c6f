#include "mcp_server/messages.hpp"

#include "json/codec.hpp"
#include "json/format.hpp"

#include <fmt/format.h>

namespace mcp_server {
namespace {

// The text of each message's id member as the request wrote it (the last one
// when it is given twice; empty without one), in message order: one entry for
// a single message, one per element of a batch. `body` has been read as JSON.
std::vector<std::string_view> written_ids(std::string_view body)
{
    json::TextReader reader(body);
    std::vector<std::string_view> ids;
    auto read_message = [&] {
        std::string_view id;
        if (reader.skip_blanks() != '{') {
            ids.push_back(id);
            return reader.skip_value();
        }
        const bool read = json::detail::read_container(reader, '{', [&] {
            bool first = true;
            std::string scratch;
            for (;;) {
                std::string_view key;
                bool more = false;
                if (!reader.next_key(first, more, key, scratch))
                    return false;
                if (!more)
                    return true;
                const bool is_id = key == "id";
                if (!reader.expect_colon())
                    return false;
                reader.skip_blanks();
                const std::size_t start = reader.offset();
                if (!reader.skip_value())
                    return false;
                if (is_id)
                    id = body.substr(start, reader.offset() - start);
            }
        });
        ids.push_back(id);
        return read;
    };
    // The text has been read once already, so neither walk can fail.
    if (reader.skip_blanks() != '[') {
        (void)read_message();
        return ids;
    }
    (void)json::detail::read_container(reader, '[', [&] {
        bool first = true;
        for (;;) {
            bool more = false;
            if (!reader.next_element(first, more))
                return false;
            if (!more)
                return true;
            if (!read_message())
                return false;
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

MessageRead read_message(const json::Value& message, std::string_view written_id)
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

}  // namespace

std::variant<BodyRead, json::Value> read_body(std::string_view body)
{
    json::TextReader reader(body);
    json::Value parsed;
    if (!json::read_whole(reader, parsed))
        return rpc_error(nullptr, -32700, fmt::format("invalid JSON: {}", reader.error().text()));
    const auto ids = written_ids(body);
    auto id_at = [&](std::size_t index) { return index < ids.size() ? ids[index] : std::string_view(); };
    BodyRead read;
    if (!parsed.is_array()) {
        read.messages.push_back(read_message(parsed, id_at(0)));
        return read;
    }
    if (parsed.empty())
        return rpc_error(nullptr, -32600, "empty batch");
    read.batch = true;
    for (std::size_t i = 0; i < parsed.size(); ++i)
        read.messages.push_back(read_message(parsed[i], id_at(i)));
    return read;
}

json::Value rpc_error(const json::Value& id, std::int64_t code, std::string_view message)
{
    return json::Value{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

}  // namespace mcp_server
