#pragma once
// Which windows may call which of the shell's own commands ("plugin:<group>|<name>").
// The program's own commands are not in the table: every window may call them.
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "command/command.hpp"

namespace shell_plugins {

// True when `pattern` matches `label`, "*" standing for any run of characters.
bool matches_window_pattern(std::string_view pattern, std::string_view label);

// Every command key the table grants, each once.
std::span<const std::string_view> granted_commands();

// The window patterns every grant carries.
std::span<const std::string_view> granted_window_patterns();

bool is_granted(std::string_view command_key, std::string_view window_label);

// The error a refused call answers.
std::string refusal(std::string_view command_key, std::string_view window_label);

// The entry with its body run only for a window the table grants it to.
command::CommandEntry guarded(command::CommandEntry entry);
std::vector<command::CommandEntry> guarded(std::vector<command::CommandEntry> entries);

}  // namespace shell_plugins
