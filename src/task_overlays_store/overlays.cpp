/*
 * Marks the overlays' migration as done under its marker, without touching a stored overlay.
 */
#include "task_overlays_store/overlays.hpp"

#include "local_store/meta.hpp"

namespace task_overlays_store {

std::expected<void, std::string> run_task_overlay_migrations(local_store::UserStore& store)
{
    return local_store::mark_migration_done(store, migration_marker);
}

}  // namespace task_overlays_store
