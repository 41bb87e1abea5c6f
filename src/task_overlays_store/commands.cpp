#include "task_overlays_store/commands.hpp"

#include "task_overlays_store/overlays.hpp"

namespace task_overlays_store {

using sync_collection::Services;

app::TextResult task_overlays_list(app::State<local_store::StoreContext> store,
                                   app::State<backend_auth::Backend> backend)
{
    return sync_collection::list_reply(TaskOverlays::list(Services{*store, *backend}));
}

app::CommandResult task_overlay_save(app::State<local_store::StoreContext> store,
                                     app::State<backend_auth::Backend> backend, records::TaskOverlay overlay)
{
    return sync_collection::null_reply(TaskOverlays::save(Services{*store, *backend}, std::move(overlay)));
}

app::CommandResult task_overlay_delete(app::State<local_store::StoreContext> store,
                                       app::State<backend_auth::Backend> backend, std::string id)
{
    return sync_collection::null_reply(TaskOverlays::remove(Services{*store, *backend}, id));
}

std::vector<app::CommandEntry> task_overlay_commands()
{
    using app::Execution;
    return {
        app::command("task_overlays_list", Execution::async, &task_overlays_list),
        app::command("task_overlay_save", Execution::async, &task_overlay_save, "overlay"),
        app::command("task_overlay_delete", Execution::async, &task_overlay_delete, "id"),
    };
}

}  // namespace task_overlays_store
