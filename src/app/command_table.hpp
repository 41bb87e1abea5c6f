#pragma once
// Every command the pages can invoke, gathered from the modules that own them.
#include <vector>

#include "app/command.hpp"

namespace app {

std::vector<CommandEntry> application_commands();
// Names beginning with "plugin:": the shell's own services.
std::vector<CommandEntry> shell_service_commands();

}  // namespace app
