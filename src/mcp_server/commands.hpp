#pragma once
// The front end's control of the MCP server: `mcp_status`, `mcp_set_enabled`
// (`enabled`), `mcp_set_port` (`port`) and `mcp_regenerate_token`. Each answers
// the status as it stands after the change; a server that fails to start is
// not a failed command: its error shows in the status.
#include "command/command.hpp"

#include <vector>

namespace mcp_server {

std::vector<command::CommandEntry> commands();

}  // namespace mcp_server
