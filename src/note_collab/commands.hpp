#pragma once
// The front end's note collaboration commands. None of them ever fails on
// its own: a bad frame or an unknown note is dropped silently.
#include "app/command.hpp"
#include "note_collab/registry.hpp"

#include <vector>

namespace note_collab {

app::CommandResult note_collab_open(app::State<CollabRegistry> registry, std::string note_id);
app::CommandResult note_collab_send(app::State<CollabRegistry> registry, std::string note_id, std::string data);
app::CommandResult note_collab_close(app::State<CollabRegistry> registry, std::string note_id);

std::vector<app::CommandEntry> note_collab_commands();

}  // namespace note_collab
