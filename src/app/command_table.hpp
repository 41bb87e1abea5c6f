#pragma once
// Every command the pages can invoke, gathered from the modules that own them.
#include <vector>

#include "command/command.hpp"

namespace app {

std::vector<command::CommandEntry> application_commands();
// Names beginning with "plugin:": the shell's own services.
std::vector<command::CommandEntry> shell_service_commands();

}  // namespace app
