#pragma once
// The front end's task commands: `tasks_list`, `task_save` (`task`), `task_delete` (`id`).
#include "backend_auth/backend.hpp"
#include "command/command.hpp"
#include "local_store/context.hpp"
#include "records/task.hpp"

#include <string>
#include <vector>

namespace tasks_store {

command::TextResult tasks_list(command::State<local_store::StoreContext> store,
                               command::State<backend_auth::Backend> backend);
command::CommandResult task_save(command::State<local_store::StoreContext> store,
                                 command::State<backend_auth::Backend> backend, records::Task task);
command::CommandResult task_delete(command::State<local_store::StoreContext> store,
                                   command::State<backend_auth::Backend> backend, std::string id);

std::vector<command::CommandEntry> commands();

}  // namespace tasks_store
