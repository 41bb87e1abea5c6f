#include "focus_activity/aggregator.hpp"

#include <algorithm>
#include <ctime>
#include <limits>

#include "focus_guard/classify.hpp"
#include "text/ascii.hpp"

namespace focus_activity {
namespace {

using records::ActivityCategory;

// Away from keyboard and mouse this long, the time is not the user's.
constexpr std::uint64_t idle_after_seconds = 60;
// A longer gap (a stalled poll, a suspended machine) counts this much at most.
constexpr std::uint64_t max_seconds_per_sample = 20;

std::int64_t saturating_difference(std::int64_t later, std::int64_t earlier)
{
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(later, earlier, &difference))
        return later > earlier ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return difference;
}

std::uint64_t subtract_to_zero(std::uint64_t value, std::uint64_t amount)
{
    return value > amount ? value - amount : 0;
}

}  // namespace

std::string attribution_key(const records::AppUsage& usage)
{
    return usage.host ? *usage.host : text::ascii_lower(usage.app);
}

Attribution classify_app(std::string_view process, std::string_view title, const CategoryMap& categories,
                         const records::FocusGuardSettings& settings)
{
    Attribution attribution;
    attribution.host = focus_guard::host_from_window_title(title);
    attribution.key = attribution.host ? *attribution.host : text::ascii_lower(process);
    if (auto chosen = categories.find(attribution.key); chosen != categories.end()) {
        attribution.category = chosen->second;
        return attribution;
    }
    if (focus_guard::is_system_shell_process(process))
        attribution.category = ActivityCategory::ignored;
    else if (focus_guard::is_allowed(process, attribution.host, settings))
        attribution.category = ActivityCategory::focus;
    else if (!focus_guard::catalogue_matches(process, title).empty() ||
             !focus_guard::block_list_matches(process, attribution.host, settings).empty())
        attribution.category = ActivityCategory::distracting;
    else
        attribution.unsorted = true;
    return attribution;
}

std::string local_date_key(std::int64_t epoch_ms)
{
    std::time_t seconds = static_cast<std::time_t>(epoch_ms / 1000 - (epoch_ms % 1000 < 0 ? 1 : 0));
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[16] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

ActivityAggregator::ActivityAggregator(records::FocusRollupSettings settings, CategoryMap categories, Clock now)
    : settings_(settings)
    , categories_(std::move(categories))
    , now_(std::move(now))
{
    start_day(local_date_key(now_()));
}

void ActivityAggregator::start_day(std::string key)
{
    day_ = Day{};
    day_.key = std::move(key);
}

// An activity session open at midnight goes on in the new day: its focused time so far
// stays with it, and the time since its last sample counts towards the new day.
void ActivityAggregator::carry_into_new_day(std::string key)
{
    Day finished = std::move(day_);
    start_day(std::move(key));
    if (!finished.session_active)
        return;
    day_.session_active = true;
    day_.session_focused = finished.session_focused;
    day_.last_sample_at = finished.last_sample_at;
}

void ActivityAggregator::record_foreground_sample(const focus_guard::ForegroundSample& sample,
                                                  const records::FocusGuardSettings& settings)
{
    std::scoped_lock lock(lock_);
    if (!settings_.trackingEnabled)
        return;
    if (std::string today = local_date_key(now_()); today != day_.key)
        carry_into_new_day(std::move(today));
    Attribution attribution =
        classify_app(sample.process_name.value_or(""), sample.window_title.value_or(""), categories_, settings);
    count_sample(attribution, sample);
}

void ActivityAggregator::count_sample(const Attribution& attribution, const focus_guard::ForegroundSample& sample)
{
    std::int64_t at = sample.observed_at;
    if (sample.idle_seconds >= idle_after_seconds || !day_.last_sample_at) {
        day_.last_sample_at = at;
        return;
    }
    std::int64_t elapsed = saturating_difference(at, *day_.last_sample_at);
    day_.last_sample_at = at;
    if (attribution.category == ActivityCategory::ignored || elapsed < 1000)
        return;
    std::uint64_t seconds = std::min<std::uint64_t>(static_cast<std::uint64_t>(elapsed) / 1000, max_seconds_per_sample);

    day_.total_tracked += seconds;
    if (day_.session_active)
        day_.session += seconds;
    bool earns_focus = attribution.category == ActivityCategory::focus ||
                       (attribution.category == ActivityCategory::neutral && day_.session_active);
    if (earns_focus) {
        day_.earned_focus += seconds;
        if (day_.session_active)
            day_.session_focused += seconds;
    }
    if (attribution.category == ActivityCategory::distracting)
        day_.distraction_spent += seconds;

    auto [account, created] = day_.apps.try_emplace(attribution.key);
    records::AppUsage& usage = account->second;
    if (created) {
        usage.app = sample.process_name.value_or("");
        usage.displayName = sample.display_name;
        usage.host = attribution.host;
    }
    usage.seconds += seconds;
    usage.category = attribution.category;
    usage.unsorted = attribution.unsorted;
    if (!usage.displayName)
        usage.displayName = sample.display_name;
}

Owner ActivityAggregator::owner() const
{
    std::scoped_lock lock(lock_);
    return owner_;
}

void ActivityAggregator::begin_for(Owner owner)
{
    std::int64_t now = now_();
    std::scoped_lock lock(lock_);
    owner_ = std::move(owner);
    start_day(local_date_key(now));
}

std::optional<records::DailyActivity> ActivityAggregator::snapshot_live_day_of(const Owner& owner) const
{
    std::int64_t computed_at = std::max<std::int64_t>(now_(), 0);
    std::scoped_lock lock(lock_);
    if (owner_ != owner)
        return std::nullopt;
    return snapshot_locked(computed_at);
}

records::DailyActivity ActivityAggregator::snapshot_live_day() const
{
    std::int64_t computed_at = std::max<std::int64_t>(now_(), 0);
    std::scoped_lock lock(lock_);
    return snapshot_locked(computed_at);
}

records::DailyActivity ActivityAggregator::snapshot_locked(std::int64_t computed_at) const
{
    records::DailyActivity day;
    day.date = day_.key;
    for (const auto& [key, usage] : day_.apps)
        day.byApp.push_back(usage);
    std::ranges::stable_sort(day.byApp, std::greater<>(), &records::AppUsage::seconds);
    day.totalTrackedSec = day_.total_tracked;
    day.sessionSec = day_.session;
    day.earnedFocusSec = day_.earned_focus;
    day.distractionSpentSec = day_.distraction_spent;
    day.goalSec = settings_.goalSeconds;
    day.distractionBudgetSec = settings_.distractionBudgetSeconds;
    day.hitGoal = day.goalSec > 0 && day.earnedFocusSec >= day.goalSec;
    day.overBudget = day.distractionSpentSec > day.distractionBudgetSec;
    day.computedAt = computed_at;
    return day;
}

void ActivityAggregator::restore_today(const std::vector<records::DailyActivity>& stored)
{
    std::vector<const records::DailyActivity*> sorted;
    for (const auto& day : stored)
        sorted.push_back(&day);
    std::ranges::stable_sort(sorted, {}, [](const records::DailyActivity* day) { return day->date; });
    std::scoped_lock lock(lock_);
    auto today = std::ranges::find(sorted, day_.key, [](const records::DailyActivity* day) { return day->date; });
    if (today == sorted.end())
        return;
    const records::DailyActivity& day = **today;
    day_.total_tracked = day.totalTrackedSec;
    day_.session = day.sessionSec;
    day_.earned_focus = day.earnedFocusSec;
    day_.distraction_spent = day.distractionSpentSec;
    for (const auto& usage : day.byApp)
        day_.apps.insert_or_assign(attribution_key(usage), usage);
}

void ActivityAggregator::begin_activity_session()
{
    std::scoped_lock lock(lock_);
    day_.session_active = true;
    day_.session_focused = 0;
}

std::uint64_t ActivityAggregator::session_focused_seconds() const
{
    std::scoped_lock lock(lock_);
    return day_.session_focused;
}

std::uint64_t ActivityAggregator::end_activity_session()
{
    std::scoped_lock lock(lock_);
    day_.session_active = false;
    return std::exchange(day_.session_focused, 0);
}

void ActivityAggregator::apply_rollup_settings(const records::FocusRollupSettings& settings)
{
    std::scoped_lock lock(lock_);
    settings_ = settings;
}

void ActivityAggregator::replace_categories(CategoryMap categories)
{
    std::scoped_lock lock(lock_);
    categories_ = std::move(categories);
}

void ActivityAggregator::set_live_category(const std::string& key, records::ActivityCategory category)
{
    std::scoped_lock lock(lock_);
    auto account = day_.apps.find(key);
    if (account == day_.apps.end())
        return;
    if (category != ActivityCategory::ignored) {
        account->second.category = category;
        account->second.unsorted = false;
        return;
    }
    std::uint64_t seconds = account->second.seconds;
    day_.total_tracked = subtract_to_zero(day_.total_tracked, seconds);
    if (account->second.category == ActivityCategory::focus)
        day_.earned_focus = subtract_to_zero(day_.earned_focus, seconds);
    if (account->second.category == ActivityCategory::distracting)
        day_.distraction_spent = subtract_to_zero(day_.distraction_spent, seconds);
    day_.apps.erase(account);
}

void ActivityAggregator::reset_activity()
{
    std::int64_t now = now_();
    std::scoped_lock lock(lock_);
    start_day(local_date_key(now));
}

}  // namespace focus_activity
