#pragma once
// `automation_run` (`id`): asks the backend to run one automation now, outside
// its trigger. The answer names the run (`runId`); the run itself arrives later
// as a record of the synced automation runs.
#include <vector>

#include "command/command.hpp"

namespace automation_trigger {

std::vector<command::CommandEntry> commands();

}  // namespace automation_trigger
