#pragma once
// The front end's note collaboration commands. None of them ever fails on
// its own: a bad frame or an unknown note is dropped silently.
#include "command/command.hpp"
#include "note_collab/registry.hpp"

#include <vector>

namespace note_collab {

command::CommandResult note_collab_open(command::State<CollabRegistry> registry, std::string note_id);
command::CommandResult note_collab_send(command::State<CollabRegistry> registry, std::string note_id, std::string data);
command::CommandResult note_collab_close(command::State<CollabRegistry> registry, std::string note_id);

std::vector<command::CommandEntry> commands();

}  // namespace note_collab
