#pragma once
// The front end's overlay commands: `task_overlays_list`, `task_overlay_save`
// (`overlay`), `task_overlay_delete` (`id`).
#include "app/command.hpp"
#include "backend_auth/backend.hpp"
#include "local_store/context.hpp"
#include "records/task.hpp"

#include <string>
#include <vector>

namespace task_overlays_store {

app::TextResult task_overlays_list(app::State<local_store::StoreContext> store,
                                   app::State<backend_auth::Backend> backend);
app::CommandResult task_overlay_save(app::State<local_store::StoreContext> store,
                                     app::State<backend_auth::Backend> backend, records::TaskOverlay overlay);
app::CommandResult task_overlay_delete(app::State<local_store::StoreContext> store,
                                       app::State<backend_auth::Backend> backend, std::string id);

std::vector<app::CommandEntry> task_overlay_commands();

}  // namespace task_overlays_store
