#include "categories_store/categories.hpp"

#include "local_store/guarded_write.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_writer.hpp"
#include "result/try.hpp"
#include "sync_engine/switch.hpp"

namespace categories_store {
namespace {

struct Seed {
    std::string_view level;
    std::string_view name;
    std::string_view color;
    std::string_view icon;
};

constexpr Seed seeds[] = {
    {"low", "Low", "ink3", "tag"},
    {"medium", "Medium", "sky", "tag"},
    {"high", "High", "amber", "bolt"},
    {"critical", "Critical", "rose", "flag"},
};

}  // namespace

std::string_view default_category_style() { return "nudge"; }

std::vector<records::Category> default_categories(std::int64_t now)
{
    // Older than any edit: a seed never replaces a copy the user made anywhere.
    std::vector<records::Category> categories;
    for (const auto& seed : seeds) {
        records::Category category;
        category.id = "cat-seed-" + std::string(seed.level);
        category.name = seed.name;
        category.color = seed.color;
        category.icon = seed.icon;
        category.style = default_category_style();
        category.createdAt = now;
        category.updatedAt = seed_updated_at;
        categories.push_back(std::move(category));
    }
    return categories;
}

std::expected<void, std::string> seed_default_categories(local_store::UserStore& store)
{
    if (TRY(local_store::has_sync_meta_key(store, seed_marker)))
        return {};
    // Both modes remove what the server does not list unless it waits for the
    // server (the legacy list, and the sync v2 full re-read), so a seed is a
    // write the server has not taken: queued in the legacy mode (before it is
    // stored, so that no crash leaves it stored and unqueued), dirty in sync
    // v2. A copy already on the server is newer and replaces it on the push.
    const bool v2 = sync_engine::is_sync_v2_enabled(store, CategoriesPolicy::collection);
    const bool queue = !v2;
    const auto mark = v2 ? local_store::PushQueue::mark_dirty : local_store::PushQueue::leave_clean;
    for (const auto& category : default_categories(local_store::now_epoch_ms())) {
        if (TRY(local_store::read_row_version(store, CategoriesPolicy::collection, category.id)))
            continue;
        if (queue)
            TRY(sync_collection::enqueue_push(store, CategoriesPolicy::push_queue, category.id));
        // Stored only while the category still has no row: a copy pulled or
        // saved since the check above is the user's and stays.
        auto text = TRY(CategoriesPolicy::serialize(category));
        TRY(local_store::put_object_text_if_unchanged(store, CategoriesPolicy::collection, category.id, text,
                                                      std::nullopt, mark, std::nullopt));
    }
    return local_store::set_sync_meta(store.connection(), seed_marker, "1");
}

std::vector<records::Category> merge_and_sort_categories(std::vector<records::Category> local,
                                                         std::vector<records::Category> remote)
{
    auto merged = sync_engine::merge_local_and_remote(std::move(local), std::move(remote), false);
    std::ranges::stable_sort(merged, [](const auto& a, const auto& b) {
        return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.id < b.id;
    });
    return merged;
}

}  // namespace categories_store
