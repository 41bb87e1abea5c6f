#include "task_overlays_store/overlays.hpp"

namespace task_overlays_store {

std::expected<void, std::string> run_task_overlay_migrations(local_store::UserStore& store)
{
    auto done = local_store::has_sync_meta_key(store, migration_marker);
    if (!done)
        return std::unexpected(done.error());
    if (*done)
        return {};
    return local_store::set_sync_meta(store.connection(), migration_marker, "1");
}

}  // namespace task_overlays_store
