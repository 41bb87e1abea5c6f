#pragma once
// The answers of the assistant's local tools to its running chat turn: a failed
// post costs one line on standard error, headed by the tool's name ("agent
// terminal", "agent files"), and changes nothing else.
#include <string>
#include <string_view>

#include "command/app_handle.hpp"

namespace agent_terminal {

// The text as the tool's result; a failure is one line on standard error.
void post_result(const command::AppHandle& app, std::string_view tool, std::string_view stream_id, std::string text);

// The tool call settled without output: the user answers an approval later.
void post_deferral(const command::AppHandle& app, std::string_view tool, std::string_view stream_id);

}  // namespace agent_terminal
