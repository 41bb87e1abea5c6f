#include "focus_activity/activity_store.hpp"

#include <algorithm>

#include "local_store/collection_loader.hpp"
#include "local_store/declared_record_policy.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/object_writer.hpp"
#include "result/try.hpp"

namespace focus_activity {
namespace {

template <class Record>
using Policy = local_store::DeclaredRecordPolicy<Record>;

constexpr std::size_t days_in_a_week = 7;

template <class Record>
Result<void> put(local_store::UserStore& store, std::string_view collection, std::string_view id, const Record& record)
{
    return local_store::put_device_local_object<Policy<Record>>(store, collection, id, record);
}

CategoryMap category_map(const std::vector<records::CategoryOverride>& overrides)
{
    // Loaded newest first: walking backwards lets the newest of a key win.
    CategoryMap map;
    for (auto entry = overrides.rbegin(); entry != overrides.rend(); ++entry)
        map.insert_or_assign(entry->key, entry->category);
    return map;
}

}  // namespace

Result<std::vector<records::DailyActivity>> load_days(local_store::UserStore& store)
{
    return local_store::load_collection<Policy<records::DailyActivity>>(store, activity_collection);
}

Result<void> clear_days(local_store::UserStore& store)
{
    return local_store::clear_collection(store, activity_collection);
}

Result<records::FocusRollupSettings> load_rollup_settings(local_store::UserStore& store)
{
    auto stored = TRY(
        local_store::get_object<Policy<records::FocusRollupSettings>>(store, settings_collection, rollup_settings_id));
    return stored.value_or(records::FocusRollupSettings{});
}

Result<void> save_rollup_settings(local_store::UserStore& store, const records::FocusRollupSettings& settings)
{
    return put(store, settings_collection, rollup_settings_id, settings);
}

Result<std::vector<records::CategoryOverride>> load_category_overrides(local_store::UserStore& store)
{
    return local_store::load_collection<Policy<records::CategoryOverride>>(store, categories_collection);
}

Result<void> save_category_override(local_store::UserStore& store, const records::CategoryOverride& entry)
{
    return put(store, categories_collection, entry.key, entry);
}

Result<void> remove_category_override(local_store::UserStore& store, std::string_view key)
{
    return local_store::purge_object(store, categories_collection, key);
}

Result<void> save_session_summary(local_store::UserStore& store, const records::FocusSessionSummary& summary)
{
    return put(store, session_log_collection, summary.id, summary);
}

Result<std::vector<records::FocusSessionSummary>> list_session_summaries(local_store::UserStore& store)
{
    auto summaries =
        TRY(local_store::load_collection<Policy<records::FocusSessionSummary>>(store, session_log_collection));
    std::ranges::stable_sort(summaries, std::greater<>(), &records::FocusSessionSummary::endedAt);
    return summaries;
}

Result<std::shared_ptr<ActivityAggregator>> load_focus_activity(local_store::UserStore& store, Clock now)
{
    auto overrides = TRY(load_category_overrides(store));
    auto settings = TRY(load_rollup_settings(store));
    auto aggregator = std::make_shared<ActivityAggregator>(settings, category_map(overrides), std::move(now));
    aggregator->begin_for(store.user_id());
    // An unreadable history costs only today's restored counts.
    if (auto days = load_days(store))
        aggregator->restore_today(*days);
    return aggregator;
}

Result<void> hold_for_user(ActivityAggregator& aggregator, local_store::UserStore& store)
{
    if (aggregator.owner() == store.user_id())
        return {};
    auto overrides = TRY(load_category_overrides(store));
    auto settings = TRY(load_rollup_settings(store));
    aggregator.replace_categories(category_map(overrides));
    aggregator.apply_rollup_settings(settings);
    aggregator.begin_for(store.user_id());
    if (auto days = load_days(store))
        aggregator.restore_today(*days);
    return {};
}

namespace {

// The store's user's live day; one that changed hands between the hold and
// the snapshot is nobody's to use.
Result<records::DailyActivity> live_day_for(ActivityAggregator& aggregator, local_store::UserStore& store)
{
    TRY(hold_for_user(aggregator, store));
    auto day = aggregator.snapshot_live_day_of(store.user_id());
    if (!day)
        return std::unexpected(std::string(local_store::user_changed_text));
    return *day;
}

}  // namespace

Result<void> store_live_day(ActivityAggregator& aggregator, local_store::UserStore& store)
{
    records::DailyActivity day = TRY(live_day_for(aggregator, store));
    return put(store, activity_collection, day.date, day);
}

Result<void> reload_categories(ActivityAggregator& aggregator, local_store::UserStore& store)
{
    aggregator.replace_categories(category_map(TRY(load_category_overrides(store))));
    return {};
}

Result<std::vector<records::DailyActivity>> load_activity_days(ActivityAggregator& aggregator,
                                                               local_store::UserStore& store)
{
    records::DailyActivity live = TRY(live_day_for(aggregator, store));
    auto days = TRY(load_days(store));
    std::erase_if(days, [&](const records::DailyActivity& day) { return day.date == live.date; });
    days.push_back(std::move(live));
    std::ranges::stable_sort(days, {}, &records::DailyActivity::date);
    if (days.size() > days_in_a_week)
        days.erase(days.begin(), days.end() - days_in_a_week);
    return days;
}

std::uint32_t streak_days(const std::vector<records::DailyActivity>& days)
{
    std::uint32_t streak = 0;
    for (auto day = days.rbegin(); day != days.rend() && day->hitGoal; ++day)
        ++streak;
    return streak;
}

}  // namespace focus_activity
