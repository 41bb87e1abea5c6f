#pragma once
// `fetch_changelog`: the release notes at the release location, as text.
#include <vector>

#include "command/command.hpp"

namespace changelog {

command::CommandResult fetch_changelog();

std::vector<command::CommandEntry> commands();

}  // namespace changelog
