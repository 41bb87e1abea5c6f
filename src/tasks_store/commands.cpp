#include "tasks_store/commands.hpp"

#include "tasks_store/tasks.hpp"

namespace tasks_store {

using sync_collection::Services;

command::TextResult tasks_list(command::State<local_store::StoreContext> store,
                               command::State<backend_auth::Backend> backend)
{
    return sync_collection::list_reply(Tasks::list(Services{*store, *backend}));
}

command::CommandResult task_save(command::State<local_store::StoreContext> store,
                                 command::State<backend_auth::Backend> backend, records::Task task)
{
    return sync_collection::null_reply(Tasks::save(Services{*store, *backend}, std::move(task)));
}

command::CommandResult task_delete(command::State<local_store::StoreContext> store,
                                   command::State<backend_auth::Backend> backend, std::string id)
{
    return sync_collection::null_reply(Tasks::remove(Services{*store, *backend}, id));
}

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    return {
        command::entry("tasks_list", Execution::async, &tasks_list),
        command::entry("task_save", Execution::async, &task_save, "task"),
        command::entry("task_delete", Execution::async, &task_delete, "id"),
    };
}

}  // namespace tasks_store
