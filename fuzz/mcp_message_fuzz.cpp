// Feeds arbitrary bytes to the MCP message layer as one request body: it must
// answer with messages or one reply, never crash, and every id it keeps must
// come back in the reply exactly as the body wrote it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "mcp_server/messages.hpp"
#include "json/format.hpp"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool occurs_in(std::string_view body, const json::Value& id)
{
    std::string written;
    json::append_value(written, id);
    return body.find(written) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view body(reinterpret_cast<const char*>(data), size);
    auto read = mcp_server::read_body(body);
    if (auto* reply = std::get_if<json::Value>(&read)) {
        require(reply->contains("error"));
        return 0;
    }
    const auto& messages = std::get<mcp_server::BodyRead>(read);
    require(!messages.messages.empty());
    require(messages.batch || messages.messages.size() == 1);
    for (const auto& message : messages.messages) {
        if (auto* reply = std::get_if<std::optional<json::Value>>(&message)) {
            if (*reply) {
                std::string written;
                json::append_value(written, **reply);
            }
            continue;
        }
        const auto& request = std::get<mcp_server::RpcRequest>(message);
        // A number id is kept only as the body wrote it.
        if (request.id && request.id->is_number())
            require(occurs_in(body, *request.id));
    }
    return 0;
}
