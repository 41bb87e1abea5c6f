#pragma once
// How the agent's tools answer a tool call of a running chat turn. The tools
// know the turn only by the chat stream id the front end was given; the post
// names the stream by the AI service's own id for it. A stream that has not
// read its first event yet, or has already ended or been stopped, takes no
// post: the call succeeds and sends nothing.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "command/managed_state.hpp"

namespace ai_chat {

// The tool ran: its output, and its exit code where it has one.
std::expected<void, std::string> post_tool_result(const command::ManagedState& state, std::string chat_stream_id,
                                                  std::string output,
                                                  std::optional<std::int64_t> exit_code = std::nullopt);

// The tool waits for the user (an approval, say): the service is told not to wait for it.
std::expected<void, std::string> post_tool_deferred(const command::ManagedState& state, std::string chat_stream_id);

}  // namespace ai_chat
