#pragma once
// The front end's task commands: `tasks_list`, `task_save` (`task`), `task_delete` (`id`).
#include "app/command.hpp"
#include "backend_auth/backend.hpp"
#include "local_store/context.hpp"
#include "records/task.hpp"

#include <string>
#include <vector>

namespace tasks_store {

app::TextResult tasks_list(app::State<local_store::StoreContext> store, app::State<backend_auth::Backend> backend);
app::CommandResult task_save(app::State<local_store::StoreContext> store, app::State<backend_auth::Backend> backend,
                             records::Task task);
app::CommandResult task_delete(app::State<local_store::StoreContext> store, app::State<backend_auth::Backend> backend,
                               std::string id);

std::vector<app::CommandEntry> task_commands();

}  // namespace tasks_store
