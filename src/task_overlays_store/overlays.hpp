#pragma once
// Task overlays: a user's own category and reminders for a task that another
// user shares with them. The collection's policy and its migration marker.
#include "records/conversions.hpp"
#include "records/task.hpp"
#include "sync_collection/collection.hpp"

#include <string_view>

namespace task_overlays_store {

inline constexpr std::string_view migration_marker = "migration.task_overlays.v1";

std::expected<void, std::string> run_task_overlay_migrations(local_store::UserStore& store);

struct TaskOverlaysPolicy : sync_collection::StampedCollection<records::TaskOverlay> {

    static void normalize(records::TaskOverlay& overlay)
    {
        overlay = records::normalize_task_overlay(std::move(overlay));
    }
    static std::expected<void, std::string> migrate(local_store::UserStore& store)
    {
        return run_task_overlay_migrations(store);
    }
};

using TaskOverlays = sync_collection::SyncedCollection<TaskOverlaysPolicy>;

}  // namespace task_overlays_store
