#include "tasks_store/tasks.hpp"

#include "categories_store/categories.hpp"
#include "compressed_text/compressed_text.hpp"
#include "records/text.hpp"
#include "result/try.hpp"
#include "json/read.hpp"
#include "json/skipping_list.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace tasks_store {
namespace {

// One slot for the process, marked with the user whose list it holds: a fetch
// that ends after a switch may still fill it, but never for the new user. The
// list is held as the text it was read from, compressed: read again only when a
// list is served without the server, it would otherwise be the largest thing the
// process keeps (100,000 tasks: about 19 MB of text, 110 as parsed records, under
// 1 MB compressed, in about 30 ms). The text is shared, so the lock is held only
// to swap or take a pointer: nothing is read under it, and a failure cannot leave
// the slot half-filled.
struct RemoteTaskCache {
    std::mutex mutex;
    local_store::UserId user;
    std::shared_ptr<const compressed_text::CompressedText> listed_text;
};

RemoteTaskCache& remote_cache()
{
    static RemoteTaskCache cache;
    return cache;
}

std::expected<bool, std::string> all_markers_set(local_store::UserStore& store)
{
    auto& connection = store.connection();
    for (auto marker : {event_reset_marker, canonical_reset_marker, categories_store::seed_marker, tasks_json_marker}) {
        auto value = local_store::get_sync_meta(connection, marker);
        if (!value)
            return std::unexpected(value.error());
        if (!*value)
            return false;
    }
    return true;
}

void merge_history(records::TaskRecurrence& mine, const records::TaskRecurrence& theirs)
{
    std::map<std::string, std::int64_t> completed;
    using Completions = std::vector<records::TaskRecurrenceCompletion>;
    for (const Completions* side : {&std::as_const(mine.completions), &theirs.completions}) {
        for (const auto& completion : *side) {
            auto [entry, inserted] = completed.emplace(completion.date, completion.completedAt);
            if (!inserted)
                entry->second = std::max(entry->second, completion.completedAt);
        }
    }
    mine.completions.clear();
    for (auto& [date, at] : completed)
        mine.completions.push_back({date, at});

    mine.excludedDates.insert(mine.excludedDates.end(), theirs.excludedDates.begin(), theirs.excludedDates.end());
    std::ranges::sort(mine.excludedDates);
    auto tail = std::ranges::unique(mine.excludedDates);
    mine.excludedDates.erase(tail.begin(), tail.end());
    mine.until = theirs.until;
}

}  // namespace

std::expected<void, std::string> run_tasks_migrations(local_store::UserStore& store)
{
    // Every task command starts here: once all four markers are set, one
    // connection reads them and nothing else happens.
    if (TRY(all_markers_set(store)))
        return {};
    for (auto marker : {event_reset_marker, canonical_reset_marker})
        TRY(local_store::clear_collections_once(store, marker, {std::string(TasksPolicy::collection)}));
    TRY(categories_store::seed_default_categories(store));
    return local_store::mark_migration_done(store, tasks_json_marker);
}

std::vector<records::Task> cached_remote_tasks(const local_store::UserId& user)
{
    std::shared_ptr<const compressed_text::CompressedText> kept;
    {
        auto& cache = remote_cache();
        std::lock_guard lock(cache.mutex);
        if (cache.user != user)
            return {};
        kept = cache.listed_text;
    }
    if (!kept)
        return {};
    auto text = kept->text();
    if (!text)
        return {};
    // Read as the fetch read it: a record it passed over is passed over again, and
    // each task is normalized as the fetched ones were.
    auto listed = json::read_text<json::SkippingList<records::Task>>(*text);
    if (!listed)
        return {};
    std::vector<records::Task> tasks = std::move(static_cast<std::vector<records::Task>&>(*listed));
    for (auto& task : tasks)
        normalize_task(task);
    return tasks;
}

void cache_remote_tasks(const local_store::UserId& user, const std::vector<records::Task>& tasks)
{
    cache_listed_remote_tasks(user, tasks.empty() ? std::string() : json::write_text(tasks));
}

void cache_listed_remote_tasks(const local_store::UserId& user, std::string listed_text)
{
    std::shared_ptr<const compressed_text::CompressedText> text;
    if (!listed_text.empty()) {
        auto compressed = compressed_text::CompressedText::of(listed_text);
        // Without a kept list, a list served without the server merges nothing of its side.
        if (compressed)
            text = std::make_shared<const compressed_text::CompressedText>(std::move(*compressed));
    }
    local_store::UserId owner = user;
    auto& cache = remote_cache();
    std::lock_guard lock(cache.mutex);
    cache.listed_text.swap(text);
    cache.user.swap(owner);
}

void clear_remote_tasks_cache()
{
    std::shared_ptr<const compressed_text::CompressedText> dropped;
    local_store::UserId nobody;
    auto& cache = remote_cache();
    std::lock_guard lock(cache.mutex);
    cache.listed_text.swap(dropped);
    cache.user.swap(nobody);
}

records::Task merge_task_recurrence_history(const records::Task& task, const std::vector<records::Task>& others)
{
    records::Task merged = task;
    auto counterpart = std::ranges::find_if(others, [&](const records::Task& other) { return other.id == task.id; });
    if (counterpart == others.end())
        return merged;
    if (merged.recurrence && counterpart->recurrence && counterpart->updatedAt > task.updatedAt)
        merge_history(*merged.recurrence, *counterpart->recurrence);
    merged.updatedAt = sync_collection::one_past(std::max(task.updatedAt, counterpart->updatedAt));
    return merged;
}

bool TasksPolicy::holds_push(const records::Task& task) { return records::is_blank(task.title); }

bool TasksPolicy::push_obsolete(const records::Task& task, const std::vector<records::Task>& remote)
{
    return is_shared(task) &&
           std::ranges::none_of(remote, [&](const records::Task& other) { return other.id == task.id; });
}

std::expected<bool, std::string> tasks_sync_v2_enabled(local_store::UserStore& store)
{
    return sync_collection::enter_mode(store, TasksPolicy::collection, TasksPolicy::push_queue, true);
}

}  // namespace tasks_store
