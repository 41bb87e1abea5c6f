#pragma once
// The front end's overlay commands: `task_overlays_list`, `task_overlay_save`
// (`overlay`), `task_overlay_delete` (`id`).
#include "backend_auth/backend.hpp"
#include "command/command.hpp"
#include "local_store/context.hpp"
#include "records/task.hpp"

#include <string>
#include <vector>

namespace task_overlays_store {

command::TextResult task_overlays_list(command::State<local_store::StoreContext> store,
                                       command::State<backend_auth::Backend> backend);
command::CommandResult task_overlay_save(command::State<local_store::StoreContext> store,
                                         command::State<backend_auth::Backend> backend, records::TaskOverlay overlay);
command::CommandResult task_overlay_delete(command::State<local_store::StoreContext> store,
                                           command::State<backend_auth::Backend> backend, std::string id);

std::vector<command::CommandEntry> commands();

}  // namespace task_overlays_store
