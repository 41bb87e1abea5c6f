#pragma once
// The agent terminal's one settings record: the standing switch that lets the
// assistant run anything on this computer, and the programs the user stopped
// being asked about. Kept in the user's local store on this device only; read
// afresh for every request.
#include <expected>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "command_confinement/confinement.hpp"
#include "local_store/user_store.hpp"
#include "records/shell.hpp"
#include "json/text.hpp"

namespace agent_terminal {

using records::AgentTerminalConfig;
using records::AgentTerminalStatus;

inline constexpr std::string_view settings_collection = "agentTerminal";
inline constexpr std::string_view settings_object_id = "config";

// The stored record, or the defaults when there is none or it cannot be read.
AgentTerminalConfig load_agent_terminal_config(local_store::UserStore& store);

// The reply of every settings command, with the confinement commands run under.
json::Text terminal_status(const AgentTerminalConfig& config, command_confinement::ConfinementKind confinement);

// The changes of the four settings commands; each loads, changes and stores the
// whole record under one lock, so changes made at once all land.
std::expected<AgentTerminalConfig, std::string> set_enabled(local_store::UserStore& store, bool enabled);
std::expected<AgentTerminalConfig, std::string> allow_program(local_store::UserStore& store, std::string_view program);
std::expected<AgentTerminalConfig, std::string> forget_program(local_store::UserStore& store, std::string_view program);

}  // namespace agent_terminal
