/*
 * Turns the two answers a tool can give into one request and posts it. Both public functions go
 * through `post` and differ in the kind they name and in whether they carry an output and an exit
 * code.
 */
#include "ai_chat/tool_results.hpp"

#include "backend_workspace/services.hpp"

namespace ai_chat {
namespace {

std::expected<void, std::string> post(const command::ManagedState& state,
                                      backend_workspace::ChatToolResultRequest result)
{
    auto stream_ids = state.find<backend_workspace::BackendStreamIds>();
    if (!stream_ids)
        return {};  // no chat has run in this process, so no stream can take the post
    return backend_workspace::post_chat_tool_result(*stream_ids, std::move(result));
}

}  // namespace

std::expected<void, std::string> post_tool_result(const command::ManagedState& state, std::string chat_stream_id,
                                                  std::string output, std::optional<std::int64_t> exit_code)
{
    return post(state, {std::move(chat_stream_id), "result", std::move(output), exit_code});
}

std::expected<void, std::string> post_tool_deferred(const command::ManagedState& state, std::string chat_stream_id)
{
    // Both optionals stay empty, which keeps a deferral distinct from a result whose output is an
    // empty string.
    return post(state, {std::move(chat_stream_id), "deferred", std::nullopt, std::nullopt});
}

}  // namespace ai_chat
