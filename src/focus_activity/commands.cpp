/*
 * Implements the commands that read and change a user's activity record. Each body opens the
 * current user's UserStore, and those that change the live day or the settings also go through
 * held_store, which ties the shared ActivityAggregator to that user first. A step that fails
 * inside TRY ends the command with its error, so the order of steps decides what has already taken
 * effect by then. Mostly the store is written before the aggregator, so that memory does not run
 * ahead of what is stored. Results go back as JSON text, and commands() hands out the table that
 * ties names to bodies.
 */
#include "focus_activity/commands.hpp"

#include <algorithm>

#include "clock/now_millis.hpp"
#include "focus_activity/activity_store.hpp"
#include "local_store/context.hpp"
#include "local_store/random.hpp"
#include "local_store/user_store.hpp"
#include "result/try.hpp"
#include "text/white_space.hpp"
#include "json/write.hpp"

namespace focus_activity {
namespace {

using command::State;
using command::TextResult;
using local_store::StoreContext;
using local_store::UserStore;
using Activity = State<ActivityAggregator>;
using Context = State<StoreContext>;

// TodayActivity: the live day and the goal streak.
struct TodayActivity {
    records::DailyActivity today;
    std::uint32_t streakDays = 0;

    // Both keys are required, so a reader can count on finding them, with a streak of 0 written
    // out like any other number.
    static constexpr auto json_form =
        json::record<TodayActivity>("TodayActivity", json::required("today", &TodayActivity::today),
                                    json::required("streakDays", &TodayActivity::streakDays));
};

// The reply of commands that have nothing to report: a valid JSON value, not empty text.
const json::Text null_reply{"null"};

// A clock set before 1970 gives a negative count, which becomes 0 here. The template argument is
// spelled out because std::max needs both sides to have one type and a bare 0 is an int.
std::int64_t now() { return std::max<std::int64_t>(clock_time::now_millis(), 0); }

template <class Record>
TextResult written(const Record& record)
{
    return json::Text{json::write_text(record)};
}

// Every command opens the store of the user signed in now and holds the
// aggregator for that user before it touches the live day.
std::expected<UserStore, std::string> held_store(ActivityAggregator& activity, const StoreContext& context)
{
    // The store is opened first because hold_for_user works on it. Either failure reaches the
    // caller as the error text.
    auto store = TRY(UserStore::open(context));
    TRY(hold_for_user(activity, store));
    return store;
}

// The session begins even when the store cannot be opened now.
TextResult focus_begin_activity_session(Activity activity, Context context)
{
    (void)held_store(*activity, *context);
    activity->begin_activity_session();
    return null_reply;
}

TextResult focus_wipe_activity(Activity activity, Context context)
{
    // The stored days go before the live ones: if clear_days fails, the aggregator still has its
    // activity and the command can be tried again.
    auto store = TRY(held_store(*activity, *context));
    TRY(clear_days(store));
    activity->reset_activity();
    return null_reply;
}

TextResult focus_get_rollup_settings(Context context)
{
    // Reads stored settings only and leaves the aggregator alone, so a plain open is enough.
    auto store = TRY(UserStore::open(*context));
    return written(TRY(load_rollup_settings(store)));
}

TextResult focus_save_rollup_settings(Activity activity, Context context, records::FocusRollupSettings settings)
{
    auto store = TRY(held_store(*activity, *context));
    // Saved first, applied second: when the write fails, the aggregator goes on with the settings
    // it had.
    TRY(save_rollup_settings(store, settings));
    activity->apply_rollup_settings(settings);
    return written(settings);
}

TextResult focus_get_today(Activity activity, Context context)
{
    auto store = TRY(held_store(*activity, *context));
    // The live day is copied out before the days are loaded for the streak, so `today` is the
    // state at this point. An error while loading fails the whole command, and no reply goes out
    // without a streak.
    records::DailyActivity today = activity->snapshot_live_day();
    auto days = TRY(load_activity_days(*activity, store));
    return written(TodayActivity{std::move(today), streak_days(days)});
}

TextResult focus_get_week(Activity activity, Context context)
{
    auto store = TRY(UserStore::open(*context));
    return written(TRY(load_activity_days(*activity, store)));
}

TextResult focus_set_category(Activity activity, Context context, records::SetCategoryRequest request)
{
    // The override is stored before the categories are reloaded, so the reload can find it. The
    // live entry is then changed and the live day written. There is no rollback: an error from a
    // later step leaves the earlier ones in force.
    auto store = TRY(held_store(*activity, *context));
    TRY(save_category_override(store, {.key = request.key,
                                       .category = request.category,
                                       .source = records::CategorySource::user,
                                       .updatedAt = now()}));
    TRY(reload_categories(*activity, store));
    activity->set_live_category(request.key, request.category);
    TRY(store_live_day(*activity, store));
    return null_reply;
}

TextResult focus_clear_category(Activity activity, Context context, std::string key)
{
    // Removal comes before the reload, so the aggregator does not pick the old override up again.
    // Unlike focus_set_category, this neither sets a live category nor writes the live day.
    auto store = TRY(held_store(*activity, *context));
    TRY(remove_category_override(store, key));
    TRY(reload_categories(*activity, store));
    return null_reply;
}

TextResult focus_get_categories(Context context)
{
    auto store = TRY(UserStore::open(*context));
    return written(TRY(load_category_overrides(store)));
}

// The session is closed only once its summary is stored: a failed write leaves
// it open, its focused time still counting, for the next attempt.
TextResult focus_log_session(Activity activity, Context context, records::EndSessionRequest request)
{
    // The focused seconds come from the aggregator and the end time from this clock; the start
    // time, plan and technique are taken from the request as sent. A blank task id is stored as no
    // task.
    auto store = TRY(held_store(*activity, *context));
    std::uint64_t focused = activity->session_focused_seconds();
    records::FocusSessionSummary summary{
        .id = local_store::new_operation_id(),
        .intent = request.intent,
        .taskId = request.taskId && !text::is_blank(*request.taskId) ? request.taskId : std::nullopt,
        .startedAt = request.startedAt,
        .endedAt = now(),
        .plannedMinutes = request.plannedMinutes,
        .technique = request.technique,
        .focusedSeconds = focused,
        .outcome = request.completed ? records::SessionOutcome::completed : records::SessionOutcome::abandoned,
    };
    TRY(save_session_summary(store, summary));
    // The summary is stored by now, so the result of the live day's write is dropped. Reporting
    // that error would make the log look failed, and a retry would store a second summary.
    activity->end_activity_session();
    (void)store_live_day(*activity, store);
    return written(summary);
}

TextResult focus_list_sessions(Context context)
{
    auto store = TRY(UserStore::open(*context));
    return written(TRY(list_session_summaries(store)));
}

}  // namespace

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    // The trailing name, where there is one, belongs to the parameter that follows the State ones.
    // It has to be kept in step with what the pages send.
    return {
        command::entry("focus_begin_activity_session", Execution::sync, &focus_begin_activity_session),
        command::entry("focus_wipe_activity", Execution::sync, &focus_wipe_activity),
        command::entry("focus_get_rollup_settings", Execution::sync, &focus_get_rollup_settings),
        command::entry("focus_save_rollup_settings", Execution::sync, &focus_save_rollup_settings, "settings"),
        command::entry("focus_get_today", Execution::sync, &focus_get_today),
        command::entry("focus_get_week", Execution::sync, &focus_get_week),
        command::entry("focus_set_category", Execution::sync, &focus_set_category, "request"),
        command::entry("focus_clear_category", Execution::sync, &focus_clear_category, "key"),
        command::entry("focus_get_categories", Execution::sync, &focus_get_categories),
        command::entry("focus_log_session", Execution::sync, &focus_log_session, "request"),
        command::entry("focus_list_sessions", Execution::sync, &focus_list_sessions),
    };
}

}  // namespace focus_activity
