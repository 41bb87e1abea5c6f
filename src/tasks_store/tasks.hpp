#pragma once
// Tasks: the collection's policy with its one-time migrations, the process's
// copy of the last task list fetched from the server, and the merge of a
// task's recurrence history with a newer copy of it.
#include "records/task.hpp"
#include "sync_collection/collection.hpp"
#include "tasks_store/normalize.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tasks_store {

inline constexpr std::string_view event_reset_marker = "migration.task_event_reset.v1";
inline constexpr std::string_view canonical_reset_marker = "migration.tasks_canonical_reset.v1";
inline constexpr std::string_view tasks_json_marker = "migration.tasks_json.v1";

// The two one-time resets of the tasks collection (each also rewinds the
// tasks cursor so that the wiped tasks come back with the next pull), the
// category seeds, and the tasks JSON marker.
std::expected<void, std::string> run_tasks_migrations(local_store::UserStore& store);

// The last task list fetched from the server, kept with the user it was
// fetched for and given to nobody else; empty until the first fetch and after
// every local sign-out. A list is kept as the text it was read from (the
// server's body), compressed, and read again, normalized, when a list is served
// without the server.
std::vector<records::Task> cached_remote_tasks(const local_store::UserId& user);
void cache_remote_tasks(const local_store::UserId& user, const std::vector<records::Task>& tasks);
void cache_listed_remote_tasks(const local_store::UserId& user, std::string listed_text);
void clear_remote_tasks_cache();

// The task with the recurrence history of its first same-id counterpart merged
// in when that counterpart is strictly newer, stamped one past both copies
// whenever a counterpart exists.
records::Task merge_task_recurrence_history(const records::Task& task, const std::vector<records::Task>& others);

// Local tasks written this long before a fetch began are taken for deleted
// elsewhere when the server no longer lists them.
inline constexpr std::int64_t purge_slack_ms = 60'000;

struct TasksPolicy : sync_collection::StampedCollection<records::Task, 2> {
    static constexpr bool reads_global_flag_only = true;
    static constexpr auto prune = sync_collection::PruneRule::policy_decides;

    static void normalize(records::Task& task) { normalize_task(task); }
    static std::expected<void, std::string> migrate(local_store::UserStore& store)
    {
        return run_tasks_migrations(store);
    }
    // A shared task is the owner's to upload.
    static bool may_import(const records::Task& task) { return !is_shared(task); }
    // A task without a title is kept back until it has one.
    static bool holds_push(const records::Task& task);
    // A shared task the server no longer lists: the share has ended.
    static bool push_obsolete(const records::Task& task, const std::vector<records::Task>& remote);
    static bool keep_when_absent(const records::Task& task, bool queued, std::int64_t horizon)
    {
        if (is_shared(task))
            return false;
        return queued || task.updatedAt >= sync_collection::saturating_sub(horizon, purge_slack_ms);
    }
    static records::Task stamp_for_push(records::Task task, const std::vector<records::Task>& remote)
    {
        return merge_task_recurrence_history(task, remote);
    }
    static constexpr bool keeps_remote_list = true;
    static std::optional<std::vector<records::Task>> fallback_remote(const local_store::UserStore& store)
    {
        return cached_remote_tasks(store.user_id());
    }
    static void remember_remote(const local_store::UserStore& store, std::string listed_text)
    {
        cache_listed_remote_tasks(store.user_id(), std::move(listed_text));
    }

    static bool is_shared(const records::Task& task) { return task.share && !task.share->is_null(); }
};

using Tasks = sync_collection::SyncedCollection<TasksPolicy>;

// Whether task sync v2 is on, after the queued task writes have been handed
// over to that mode (the MCP task tools ask this).
std::expected<bool, std::string> tasks_sync_v2_enabled(local_store::UserStore& store);

}  // namespace tasks_store
