#include "tasks_store/commands.hpp"

#include "tasks_store/tasks.hpp"

namespace tasks_store {

using sync_collection::Services;

app::TextResult tasks_list(app::State<local_store::StoreContext> store, app::State<backend_auth::Backend> backend)
{
    return sync_collection::list_reply(Tasks::list(Services{*store, *backend}));
}

app::CommandResult task_save(app::State<local_store::StoreContext> store, app::State<backend_auth::Backend> backend,
                             records::Task task)
{
    return sync_collection::null_reply(Tasks::save(Services{*store, *backend}, std::move(task)));
}

app::CommandResult task_delete(app::State<local_store::StoreContext> store, app::State<backend_auth::Backend> backend,
                               std::string id)
{
    return sync_collection::null_reply(Tasks::remove(Services{*store, *backend}, id));
}

std::vector<app::CommandEntry> task_commands()
{
    using app::Execution;
    return {
        app::command("tasks_list", Execution::async, &tasks_list),
        app::command("task_save", Execution::async, &task_save, "task"),
        app::command("task_delete", Execution::async, &task_delete, "id"),
    };
}

}  // namespace tasks_store
