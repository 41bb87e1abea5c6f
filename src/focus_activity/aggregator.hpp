#pragma once
// The activity aggregator: turns the monitor's foreground samples into the live
// day's account of where the time went, per application and web host. It keeps
// only the current local day; earlier days live in the store. One lock guards
// everything and no operation touches the store while holding it.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "focus_guard/sample.hpp"
#include "records/focus.hpp"

namespace focus_activity {

// Whose account a sample goes to, and what kind of time it is.
struct Attribution {
    std::string key;
    std::optional<std::string> host;
    records::ActivityCategory category = records::ActivityCategory::neutral;
    bool unsorted = false;
};

using CategoryMap = std::unordered_map<std::string, records::ActivityCategory>;

// The host when there is one, else the app with ASCII letters lower-cased.
std::string attribution_key(const records::AppUsage& usage);

Attribution classify_app(std::string_view process, std::string_view title, const CategoryMap& categories,
                         const records::FocusGuardSettings& settings);

// "%Y-%m-%d" of the instant in the system's local time zone.
std::string local_date_key(std::int64_t epoch_ms);

// The clock the aggregator reads its day and `computedAt` from (epoch ms).
using Clock = std::function<std::int64_t()>;

// Whose live day an aggregator holds: a user id, or none while signed out.
using Owner = std::optional<std::string>;

class ActivityAggregator {
public:
    ActivityAggregator(records::FocusRollupSettings settings, CategoryMap categories, Clock now);

    Owner owner() const;
    // Starts an empty live day of `owner` (see activity_store's hold_for_user).
    void begin_for(Owner owner);
    // The live day while it is still `owner`'s.
    std::optional<records::DailyActivity> snapshot_live_day_of(const Owner& owner) const;

    // Counts one poll sample into the live day, starting a new day first when the
    // local date has moved on (an open activity session carries over).
    void record_foreground_sample(const focus_guard::ForegroundSample& sample,
                                  const records::FocusGuardSettings& settings);
    records::DailyActivity snapshot_live_day() const;
    // Puts a stored record of today back into the live day (start-up).
    void restore_today(const std::vector<records::DailyActivity>& stored);

    void begin_activity_session();
    // The focused seconds of the session so far, which goes on.
    std::uint64_t session_focused_seconds() const;
    // The ended session's focused seconds.
    std::uint64_t end_activity_session();
    void apply_rollup_settings(const records::FocusRollupSettings& settings);
    void replace_categories(CategoryMap categories);
    void set_live_category(const std::string& key, records::ActivityCategory category);
    void reset_activity();

private:
    struct Day {
        std::optional<std::int64_t> last_sample_at;
        std::string key;
        std::map<std::string, records::AppUsage> apps;
        std::uint64_t total_tracked = 0;
        std::uint64_t session = 0;
        std::uint64_t earned_focus = 0;
        std::uint64_t distraction_spent = 0;
        std::uint64_t session_focused = 0;
        bool session_active = false;
    };

    void start_day(std::string key);
    void carry_into_new_day(std::string key);
    void count_sample(const Attribution& attribution, const focus_guard::ForegroundSample& sample);

    records::DailyActivity snapshot_locked(std::int64_t computed_at) const;

    mutable std::mutex lock_;
    Owner owner_;
    Day day_;
    records::FocusRollupSettings settings_;
    CategoryMap categories_;
    Clock now_;
};

}  // namespace focus_activity
