#pragma once
// Task categories: the collection's policy, the four default categories that
// every new local store receives, and the merge and prune that the list and
// the MCP category tool share.
#include "records/category.hpp"
#include "sync_collection/collection.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace categories_store {

inline constexpr std::string_view seed_marker = "migration.seed_categories.v1";

struct CategoriesPolicy : sync_collection::CheckedCollection<records::Category> {

    // Oldest first: the order in which the user made them.
    static bool list_before(const records::Category& a, const records::Category& b)
    {
        return a.createdAt < b.createdAt;
    }
    // A row written later may hold an older category, which lists ahead.
    static bool listed_ahead_of_rows_written_by(const records::Category&, std::int64_t) { return false; }
};

using Categories = sync_collection::SyncedCollection<CategoriesPolicy>;

// "nudge", the reminder style of a category that names none.
std::string_view default_category_style();

// The `updatedAt` of a seed: any copy of a category that anyone edited is newer.
inline constexpr std::int64_t seed_updated_at = 0;

// The four defaults ("cat-seed-low" … "cat-seed-critical"), created `now`.
std::vector<records::Category> default_categories(std::int64_t now);

// Writes the defaults once per store; a category already stored under a
// seed's id (from another device, say) is kept as it is. In the legacy mode
// the seeds are queued for the push.
std::expected<void, std::string> seed_default_categories(local_store::UserStore& store);

// Merged by id (equal stamps keep the local copy) and ordered by `createdAt`.
std::vector<records::Category> merge_and_sort_categories(std::vector<records::Category> local,
                                                         std::vector<records::Category> remote);

}  // namespace categories_store
