#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "command/command.hpp"
#include "focus_activity/activity_store.hpp"
#include "focus_activity/commands.hpp"
#include "local_store/declared_record_policy.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/secrets.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "store_runs/sql_count.hpp"
#include "temporary_folder/temporary_folder.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace {

using namespace focus_activity;
using records::DailyActivity;

constexpr std::int64_t second = 1000;
constexpr std::int64_t hour = 3600 * second;

// Central European time, spelled out so that no zone database is needed: the
// clocks go forward on the last Sunday of March and back on that of October.
constexpr const char* central_european = "CET-1CEST,M3.5.0,M10.5.0/3";

class RollupTest : public ::testing::Test {
protected:
    temporary_folder::TemporaryFolder temporary_{"zintra-focus-activity"};  // removed after the teardown

    void SetUp() override
    {
        setenv("TZ", central_european, 1);
        tzset();
        folder_ = temporary_.path();
        context_ = std::make_shared<local_store::StoreContext>(folder_, credentials_);
        guard_settings_.allowProcesses = {"editor"};
    }
    void TearDown() override
    {
        unsetenv("TZ");
        tzset();
    }

    local_store::UserStore open()
    {
        auto store = local_store::UserStore::open(*context_);
        if (!store)
            throw std::runtime_error(store.error());
        return std::move(*store);
    }
    // The aggregator as start-up loads it, registered for the commands.
    void start(std::int64_t at)
    {
        clock_ = at;
        auto store = open();
        auto loaded = load_focus_activity(store, [this] { return clock_; });
        ASSERT_TRUE(loaded.has_value()) << loaded.error();
        aggregator_ = *loaded;
        state_ = std::make_unique<command::ManagedState>();
        state_->manage(context_);
        state_->manage(aggregator_);
    }
    std::expected<json::Value, std::string> call(std::string_view name, json::Value args = json::Value::object())
    {
        for (const auto& entry : commands()) {
            if (entry.name != name)
                continue;
            command::AppHandle app{.state = state_.get()};
            auto reply = entry.run(command::CallContext{name, args, "main", app});
            if (!reply)
                return std::unexpected(reply.error());
            return json::Value(*reply);
        }
        return std::unexpected("no command " + std::string(name));
    }
    template <class T>
    T read(const json::Value& value)
    {
        auto record = json::read_value<T>(value);
        if (!record)
            throw std::runtime_error(record.error());
        return *record;
    }
    void sample_at(std::int64_t at, std::string process)
    {
        clock_ = at;
        aggregator_->record_foreground_sample(
            {.process_name = std::move(process), .observed_at = at, .idle_seconds = 0}, guard_settings_);
    }
    // A recorded stretch of work: a sample every 20 s from `from` until `to`,
    // stored every half hour and at the last sample of each local day, as a
    // monitor whose last store before midnight came after the day's last sample.
    void record_stretch(std::int64_t from, std::int64_t to, const std::function<std::string(std::int64_t)>& app_at)
    {
        auto store = open();
        for (std::int64_t at = from; at < to; at += 20 * second) {
            sample_at(at, app_at(at));
            bool day_ends = local_date_key(at + 20 * second) != local_date_key(at);
            if (day_ends || (at - from) % (hour / 2) == 0 || at + 20 * second >= to) {
                ASSERT_TRUE(store_live_day(*aggregator_, store).has_value());
            }
        }
    }
    void put_day(local_store::UserStore& store, const DailyActivity& day)
    {
        using Policy = local_store::DeclaredRecordPolicy<DailyActivity>;
        ASSERT_TRUE(local_store::put_device_local_object<Policy>(store, activity_collection, day.date, day));
    }
    long count(const char* sql)
    {
        auto store = open();
        return store_runs::count_in(store.path(), sql);
    }

    void sign_in_as(std::string_view user_id)
    {
        ASSERT_TRUE(local_store::write_secret(*credentials_, local_store::backend_user_id_entry, user_id));
    }
    std::optional<DailyActivity> stored_day(const std::string& date)
    {
        auto store = open();
        auto days = load_days(store);
        EXPECT_TRUE(days) << days.error();
        for (const auto& day : days.value_or(std::vector<DailyActivity>{}))
            if (day.date == date)
                return day;
        return std::nullopt;
    }

    std::filesystem::path folder_;
    std::shared_ptr<platform::credentials::MemoryCredentialStore> credentials_ =
        std::make_shared<platform::credentials::MemoryCredentialStore>();
    std::shared_ptr<local_store::StoreContext> context_;
    std::unique_ptr<command::ManagedState> state_;
    std::shared_ptr<ActivityAggregator> aggregator_;
    records::FocusGuardSettings guard_settings_;
    std::int64_t clock_ = 0;
};

TEST_F(RollupTest, DaysFollowTheLocalCalendarAcrossBothClockChanges)
{
    struct Change {
        const char* name;
        std::int64_t start;  // 22:00 local the evening before the change
        const char* dates[3];
        std::uint64_t changed_day_seconds;
    };
    const Change changes[] = {
        // 2024-03-30 21:00 UTC; the 31st has 23 hours.
        {"spring", 1711832400 * second, {"2024-03-30", "2024-03-31", "2024-04-01"}, 23 * 3600},
        // 2024-10-26 20:00 UTC; the 27th has 25 hours.
        {"autumn", 1729972800 * second, {"2024-10-26", "2024-10-27", "2024-10-28"}, 25 * 3600},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        std::filesystem::remove_all(folder_);
        start(change.start);
        ASSERT_TRUE(call("focus_save_rollup_settings", {{"settings", {{"goalSeconds", 3580}}}}).has_value());
        std::int64_t midnight = change.start + 2 * hour;
        std::int64_t next_midnight = midnight + static_cast<std::int64_t>(change.changed_day_seconds) * second;
        // An hour of a game at 09:00 local of the changed day; the editor otherwise.
        std::int64_t game_from = midnight + (change.changed_day_seconds == 23 * 3600 ? 8 : 10) * hour;
        record_stretch(change.start, next_midnight + hour,
                       [&](std::int64_t at) { return at >= game_from && at < game_from + hour ? "steam" : "editor"; });
        EXPECT_EQ(local_date_key(game_from), change.dates[1]);

        auto week = read<std::vector<DailyActivity>>(*call("focus_get_week"));
        ASSERT_EQ(week.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(week[i].date, change.dates[i]);
        // Each day's first sample only sets the measuring point.
        EXPECT_EQ(week[0].totalTrackedSec, 2 * 3600u - 20);
        EXPECT_EQ(week[1].totalTrackedSec, change.changed_day_seconds - 20);
        EXPECT_EQ(week[1].distractionSpentSec, 3600u);
        EXPECT_EQ(week[1].earnedFocusSec, change.changed_day_seconds - 20 - 3600);
        EXPECT_TRUE(week[1].overBudget);
        ASSERT_EQ(week[1].byApp.size(), 2u);
        EXPECT_EQ(week[1].byApp[0].app, "editor");
        EXPECT_EQ(week[1].byApp[1].app, "steam");
        EXPECT_EQ(week[2].totalTrackedSec, 3600u - 20);

        auto today = *call("focus_get_today");
        EXPECT_EQ(today["today"]["date"], change.dates[2]);
        EXPECT_EQ(today["streakDays"], 3) << "the live day reached its goal exactly";

        // A restart the same day picks the stored account of today back up.
        start(clock_);
        EXPECT_EQ(aggregator_->snapshot_live_day().totalTrackedSec, 3600u - 20);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox"), 0) << "activity never queues anything for sync";
}

TEST_F(RollupTest, TheWeekIsTheSevenLatestDaysOnRecordWithTheLiveDayInPlaceOfItsStoredCopy)
{
    start(1718186400 * second);  // 2024-06-12
    {
        auto store = open();
        for (int day = 1; day <= 11; ++day) {
            DailyActivity stored{.date = fmt::format("2024-06-{:02}", day), .hitGoal = day != 9};
            put_day(store, stored);
        }
        DailyActivity stale{.date = "2024-06-12", .totalTrackedSec = 99};
        put_day(store, stale);
    }
    auto week = read<std::vector<DailyActivity>>(*call("focus_get_week"));
    ASSERT_EQ(week.size(), 7u);
    EXPECT_EQ(week.front().date, "2024-06-06");
    EXPECT_EQ(week.back().date, "2024-06-12");
    EXPECT_EQ(week.back().totalTrackedSec, 0u) << "the live day, not its stored copy";
    EXPECT_EQ((*call("focus_get_today"))["streakDays"], 0) << "the live day has not reached its goal";

    ASSERT_TRUE(call("focus_wipe_activity").has_value());
    EXPECT_EQ(read<std::vector<DailyActivity>>(*call("focus_get_week")).size(), 1u);
}

TEST_F(RollupTest, CategoryOverridesAndTheSessionLogStayOnThisDevice)
{
    start(1718186400 * second);
    sample_at(clock_, "steam");
    sample_at(clock_ + 20 * second, "steam");
    sample_at(clock_ + 20 * second, "Editor");
    sample_at(clock_ + 20 * second, "Editor");

    ASSERT_TRUE(call("focus_set_category", {{"request", {{"key", "steam"}, {"category", "ignored"}}}}).has_value());
    auto day = aggregator_->snapshot_live_day();
    EXPECT_EQ(day.totalTrackedSec, 40u);
    EXPECT_EQ(day.distractionSpentSec, 0u);
    ASSERT_TRUE(call("focus_clear_category", {{"key", "steam"}}).has_value());
    EXPECT_EQ(aggregator_->snapshot_live_day().totalTrackedSec, 40u) << "clearing brings no seconds back";
    ASSERT_TRUE(call("focus_clear_category", {{"key", "never-set"}}).has_value());
    ASSERT_TRUE(call("focus_set_category", {{"request", {{"key", "Editor"}, {"category", "focus"}}}}).has_value());
    auto overrides = read<std::vector<records::CategoryOverride>>(*call("focus_get_categories"));
    ASSERT_EQ(overrides.size(), 1u);
    EXPECT_EQ(overrides[0].key, "Editor") << "kept as sent, though it matches no lower-cased key";
    EXPECT_EQ(overrides[0].source, records::CategorySource::user);
    EXPECT_FALSE(call("focus_set_category", {{"request", {{"key", "x"}, {"category", "Focus"}}}}).has_value());

    ASSERT_TRUE(call("focus_begin_activity_session").has_value());
    sample_at(clock_ + 20 * second, "gimp");
    auto logged = call("focus_log_session", {{"request",
                                              {{"intent", "write"},
                                               {"taskId", "  "},
                                               {"plannedMinutes", 25},
                                               {"technique", "pomodoro"},
                                               {"startedAt", 5},
                                               {"completed", false}}}});
    ASSERT_TRUE(logged.has_value()) << logged.error();
    auto summary = read<records::FocusSessionSummary>(*logged);
    EXPECT_EQ(summary.focusedSeconds, 20u) << "neutral time in a session is focus";
    EXPECT_FALSE(summary.taskId) << "a blank task id is none";
    EXPECT_EQ(summary.outcome, records::SessionOutcome::abandoned);
    EXPECT_EQ(summary.id.size(), 36u);
    auto never_begun = call("focus_log_session", {{"request", json::Value::array({"read", nullptr, 5, "", 1, true})}});
    ASSERT_TRUE(never_begun.has_value()) << never_begun.error();
    EXPECT_EQ(read<records::FocusSessionSummary>(*never_begun).focusedSeconds, 0u);
    EXPECT_EQ(read<std::vector<records::FocusSessionSummary>>(*call("focus_list_sessions")).size(), 2u);

    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects WHERE dirty != 0"), 0);
}

TEST_F(RollupTest, ASessionWhoseSummaryCouldNotBeStoredStaysOpenWithItsFocusedTime)
{
    start(1718186400 * second);
    ASSERT_TRUE(call("focus_begin_activity_session").has_value());
    sample_at(clock_, "editor");
    sample_at(clock_ + 20 * second, "editor");
    // The store's folder is taken by a file: nothing can be written.
    std::filesystem::remove_all(folder_);
    std::ofstream(folder_) << "in the way";
    auto logged = call("focus_log_session", {{"request", json::Value::array({"write", nullptr, 25, "", 1, true})}});
    EXPECT_FALSE(logged.has_value());
    EXPECT_EQ(aggregator_->end_activity_session(), 20u) << "the failed log did not cost the session its time";
    std::filesystem::remove(folder_);
}

// The switch-point sweep of the live day: Ada's day is counting when Grace
// signs in, and the first use of the aggregator after that is each of the
// ways in (the monitor's store every 30 s, and every command that reads or
// writes the live day). Grace is answered and keeps her own record of today,
// with nothing of Ada's in it; Ada's record stays as it was last stored.
TEST_F(RollupTest, TheLiveDayStaysWithTheUserItWasCountedFor)
{
    const json::Value session_log = json::Value::array({"write", nullptr, 25, "", 1, true});
    const std::vector<std::pair<std::string, std::function<void()>>> first_uses = {
        {"the monitor's store",
         [&] {
             auto store = open();
             (void)store_live_day(*aggregator_, store);
         }},
        {"focus_get_today", [&] { (void)call("focus_get_today"); }},
        {"focus_get_week", [&] { (void)call("focus_get_week"); }},
        {"focus_set_category",
         [&] {
             (void)call("focus_set_category", {{"request", {{"key", "mail"}, {"category", "focus"}}}});
         }},
        {"focus_clear_category",
         [&] {
             (void)call("focus_clear_category", {{"key", "mail"}});
         }},
        {"focus_save_rollup_settings",
         [&] {
             (void)call("focus_save_rollup_settings", {{"settings", json::to_value(records::FocusRollupSettings{})}});
         }},
        {"focus_begin_activity_session", [&] { (void)call("focus_begin_activity_session"); }},
        {"focus_log_session",
         [&] {
             (void)call("focus_log_session", {{"request", session_log}});
         }},
    };
    for (const auto& [name, first_use] : first_uses) {
        SCOPED_TRACE("first use after the switch: " + name);
        std::filesystem::remove_all(folder_);
        sign_in_as("grace");
        {
            auto store = open();
            put_day(store, DailyActivity{.date = "2024-06-12", .totalTrackedSec = 100});
        }
        sign_in_as("ada");
        start(1718186400 * second);  // 2024-06-12
        ASSERT_TRUE(call("focus_begin_activity_session").has_value());
        for (int i = 0; i < 10; ++i)
            sample_at(clock_ + 20 * second, "ada-editor");
        {
            auto store = open();
            ASSERT_TRUE(store_live_day(*aggregator_, store).has_value());
        }
        std::uint64_t ada_stored = aggregator_->snapshot_live_day().totalTrackedSec;
        ASSERT_GT(ada_stored, 0u);
        sample_at(clock_ + 20 * second, "ada-editor");  // counted, not yet stored

        sign_in_as("grace");
        first_use();
        auto today = call("focus_get_today");
        ASSERT_TRUE(today) << today.error();
        auto answered = read<DailyActivity>((*today)["today"]);
        EXPECT_EQ(answered.totalTrackedSec, 100u) << "Grace is answered her own day";
        auto grace_day = stored_day("2024-06-12");
        ASSERT_TRUE(grace_day);
        EXPECT_EQ(grace_day->totalTrackedSec, 100u) << "Grace's record of today was written over";
        for (const auto& app : grace_day->byApp)
            EXPECT_NE(app.app, "ada-editor");
        auto sessions = read<std::vector<records::FocusSessionSummary>>(*call("focus_list_sessions"));
        for (const auto& summary : sessions)
            EXPECT_EQ(summary.focusedSeconds, 0u) << "Ada's session time was logged for Grace";

        sign_in_as("ada");
        auto ada_day = stored_day("2024-06-12");
        ASSERT_TRUE(ada_day);
        EXPECT_EQ(ada_day->totalTrackedSec, ada_stored) << "Ada's record is as she last stored it";
    }
}

}  // namespace
