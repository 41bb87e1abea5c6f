#pragma once
// The agent terminal's commands: `agent_terminal_execute` (`streamId`, `folder`,
// `command`, `armed`), `agent_terminal_approve` (`id`), `agent_terminal_cancel`
// (`id`, an approved command still running), `agent_terminal_decline` (`id`), and the settings'
// `agent_terminal_status`, `agent_terminal_set_enabled`
// (`enabled`), `agent_terminal_allow_program` and `agent_terminal_forget_program`
// (`program`). They need the local store's context, AgentSessions and the file
// tools' PendingFileChanges (approve and decline settle those too) and the
// CommandLauncher as managed state; results reach the chat stream when the backend's stream map is there.
#include <vector>

#include "command/command.hpp"

namespace agent_terminal {

std::vector<command::CommandEntry> commands();

}  // namespace agent_terminal
