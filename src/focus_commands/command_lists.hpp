#pragma once
// The two halves of the focus commands and what they share.
#include <cstdint>
#include <vector>

#include "command/command.hpp"
#include "records/focus.hpp"

namespace focus_commands {

std::vector<command::CommandEntry> session_commands();
std::vector<command::CommandEntry> shield_commands();

// The system clock in epoch ms; 0 before 1970.
std::int64_t now_ms();
// Tells every window the session's new state.
void emit_focus_state(const command::AppHandle& app, const records::FocusState& state);

}  // namespace focus_commands
