#pragma once
// Activity records in the user's store: the days, the roll-up settings, the
// category overrides and the session log. Written without outbox rows: they
// never leave this device.
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "focus_activity/aggregator.hpp"
#include "local_store/user_store.hpp"
#include "records/focus.hpp"

namespace focus_activity {

inline constexpr std::string_view activity_collection = "focusActivity";
inline constexpr std::string_view categories_collection = "focusAppCategories";
inline constexpr std::string_view session_log_collection = "focusSessionLog";
inline constexpr std::string_view settings_collection = "settings";
inline constexpr std::string_view rollup_settings_id = "focusRollup";

template <class T>
using Result = std::expected<T, std::string>;

Result<std::vector<records::DailyActivity>> load_days(local_store::UserStore& store);
Result<void> clear_days(local_store::UserStore& store);

// The defaults when none are stored.
Result<records::FocusRollupSettings> load_rollup_settings(local_store::UserStore& store);
Result<void> save_rollup_settings(local_store::UserStore& store, const records::FocusRollupSettings& settings);

// Most recently written first.
Result<std::vector<records::CategoryOverride>> load_category_overrides(local_store::UserStore& store);
Result<void> save_category_override(local_store::UserStore& store, const records::CategoryOverride& entry);
Result<void> remove_category_override(local_store::UserStore& store, std::string_view key);

Result<void> save_session_summary(local_store::UserStore& store, const records::FocusSessionSummary& summary);
// Latest `endedAt` first.
Result<std::vector<records::FocusSessionSummary>> list_session_summaries(local_store::UserStore& store);

// The aggregator of this start: overrides and roll-up settings from the store
// (either failing fails the start), today's stored account put back when it
// can be read.
Result<std::shared_ptr<ActivityAggregator>> load_focus_activity(local_store::UserStore& store, Clock now);

// The aggregator holds the live day of one user. Every use of it with a store
// goes through here first: for the store of another user than its own, that
// user's categories, rules and stored record of today replace what it held,
// so that one user's day never lands in another's record nor is shown to them.
Result<void> hold_for_user(ActivityAggregator& aggregator, local_store::UserStore& store);

// The live day, stored for its own user (after `hold_for_user`).
Result<void> store_live_day(ActivityAggregator& aggregator, local_store::UserStore& store);
// Rebuilds the aggregator's overrides from the store; on failure the old ones stay.
Result<void> reload_categories(ActivityAggregator& aggregator, local_store::UserStore& store);

// The seven latest days on record, the live day in place of its stored copy,
// oldest first.
Result<std::vector<records::DailyActivity>> load_activity_days(ActivityAggregator& aggregator,
                                                               local_store::UserStore& store);
// Days met their goal in a row, counted back from the last.
std::uint32_t streak_days(const std::vector<records::DailyActivity>& days);

}  // namespace focus_activity
