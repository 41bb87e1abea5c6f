#include "categories_store/categories.hpp"

#include "local_store/object_reader.hpp"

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
    std::vector<records::Category> categories;
    for (const auto& seed : seeds) {
        records::Category category;
        category.id = "cat-seed-" + std::string(seed.level);
        category.name = seed.name;
        category.color = seed.color;
        category.icon = seed.icon;
        category.style = default_category_style();
        category.createdAt = now;
        category.updatedAt = now;
        categories.push_back(std::move(category));
    }
    return categories;
}

std::expected<void, std::string> seed_default_categories(const local_store::StoreContext& store)
{
    auto seeded = local_store::has_sync_meta_key(store, seed_marker);
    if (!seeded)
        return std::unexpected(seeded.error());
    if (*seeded)
        return {};
    for (const auto& category : default_categories(local_store::now_epoch_ms())) {
        auto existing = local_store::get_object_text(store, CategoriesPolicy::collection, category.id);
        if (!existing)
            return std::unexpected(existing.error());
        if (*existing)
            continue;
        if (auto put =
                local_store::put_object<CategoriesPolicy>(store, CategoriesPolicy::collection, category.id, category);
            !put)
            return put;
    }
    auto connection = local_store::open_local_store(store);
    if (!connection)
        return std::unexpected(connection.error());
    return local_store::set_sync_meta(*connection, seed_marker, "1");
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

std::expected<std::vector<records::Category>, std::string>
prune_local_categories(const local_store::StoreContext& store, std::vector<records::Category> local,
                       const std::vector<records::Category>& remote)
{
    return Categories::purge_absent(store, std::move(local), remote, 0);
}

}  // namespace categories_store
