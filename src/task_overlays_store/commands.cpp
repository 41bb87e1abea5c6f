#include "task_overlays_store/commands.hpp"

#include "task_overlays_store/overlays.hpp"

namespace task_overlays_store {

using sync_collection::Services;

command::TextResult task_overlays_list(command::State<local_store::StoreContext> store,
                                       command::State<backend_auth::Backend> backend)
{
    return sync_collection::list_reply(TaskOverlays::list(Services{*store, *backend}));
}

command::CommandResult task_overlay_save(command::State<local_store::StoreContext> store,
                                         command::State<backend_auth::Backend> backend, records::TaskOverlay overlay)
{
    return sync_collection::null_reply(TaskOverlays::save(Services{*store, *backend}, std::move(overlay)));
}

command::CommandResult task_overlay_delete(command::State<local_store::StoreContext> store,
                                           command::State<backend_auth::Backend> backend, std::string id)
{
    return sync_collection::null_reply(TaskOverlays::remove(Services{*store, *backend}, id));
}

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    return {
        command::entry("task_overlays_list", Execution::async, &task_overlays_list),
        command::entry("task_overlay_save", Execution::async, &task_overlay_save, "overlay"),
        command::entry("task_overlay_delete", Execution::async, &task_overlay_delete, "id"),
    };
}

}  // namespace task_overlays_store
