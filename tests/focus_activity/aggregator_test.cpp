#include <gtest/gtest.h>

#include "focus_activity/aggregator.hpp"

namespace {

using namespace focus_activity;
using records::ActivityCategory;

// 2024-06-12 10:00:00 UTC, a weekday away from any clock change.
constexpr std::int64_t noon = 1718186400000;

class AggregatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC0", 1);
        tzset();
        settings_.allowProcesses = {"editor"};
    }

    ActivityAggregator& aggregator(CategoryMap categories = {}, records::FocusRollupSettings rollup = {})
    {
        aggregator_.emplace(rollup, std::move(categories), [this] { return clock_; });
        return *aggregator_;
    }
    // A sample `after_ms` after the previous one.
    void sample(std::int64_t after_ms, std::string process, std::string title = "", std::uint64_t idle = 0)
    {
        clock_ += after_ms;
        focus_guard::ForegroundSample sample{.process_name = std::move(process),
                                             .window_title = std::move(title),
                                             .observed_at = clock_,
                                             .idle_seconds = idle};
        aggregator_->record_foreground_sample(sample, settings_);
    }
    records::DailyActivity day() const { return aggregator_->snapshot_live_day(); }

    std::int64_t clock_ = noon;
    records::FocusGuardSettings settings_;
    std::optional<ActivityAggregator> aggregator_;
};

TEST_F(AggregatorTest, SamplesCountWholeSecondsCappedAtTwentyAndNothingWhileIdle)
{
    struct Step {
        std::int64_t after_ms;
        std::uint64_t idle;
        std::uint64_t total_after;
    };
    // The first sample only sets the measuring point; every later one counts the
    // whole seconds since the previous sample, 20 at most, unless idle.
    const Step steps[] = {
        {0, 0, 0},      {2500, 0, 2},  {45000, 0, 22}, {800, 0, 22},   {1500, 0, 23},
        {5000, 60, 23}, {3000, 0, 26}, {5000, 59, 31}, {-4000, 0, 31}, {999, 0, 31},
    };
    aggregator();
    for (const Step& step : steps) {
        sample(step.after_ms, "editor", "", step.idle);
        EXPECT_EQ(day().totalTrackedSec, step.total_after) << "after a sample " << step.after_ms << " ms later";
    }
    EXPECT_EQ(day().earnedFocusSec, 31u);
    EXPECT_EQ(day().sessionSec, 0u) << "no activity session was open";
}

TEST_F(AggregatorTest, EachCategoryFeedsItsCountersInAndOutOfAnActivitySession)
{
    struct Case {
        const char* process;
        bool in_session;
        std::uint64_t earned, distraction, session, session_focused;
    };
    const Case cases[] = {
        {"editor", false, 10, 0, 0, 0}, {"editor", true, 10, 0, 10, 10}, {"gimp", false, 0, 0, 0, 0},
        {"gimp", true, 10, 0, 10, 10},  {"steam", false, 0, 10, 0, 0},   {"steam", true, 0, 10, 10, 0},
        {"dwm.exe", true, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto& live = aggregator();
        if (c.in_session)
            live.begin_activity_session();
        sample(0, c.process);
        sample(10000, c.process);
        auto counted = day();
        SCOPED_TRACE(std::string(c.process) + (c.in_session ? " in a session" : " outside a session"));
        bool ignored = std::string_view(c.process) == "dwm.exe";
        EXPECT_EQ(counted.totalTrackedSec, ignored ? 0u : 10u);
        EXPECT_EQ(counted.earnedFocusSec, c.earned);
        EXPECT_EQ(counted.distractionSpentSec, c.distraction);
        EXPECT_EQ(counted.sessionSec, c.session);
        EXPECT_EQ(live.end_activity_session(), c.session_focused);
        EXPECT_EQ(counted.byApp.size(), ignored ? 0u : 1u);
    }
}

TEST_F(AggregatorTest, AccountsAreKeyedByHostElseLowerCasedProcessAndOverridesWin)
{
    aggregator({{"dwm.exe", ActivityCategory::focus}});
    sample(0, "Firefox", "Front page - news.example.com - Mozilla Firefox");
    sample(3000, "Firefox", "Front page - news.example.com - Mozilla Firefox");
    sample(4000, "Editor.EXE", "notes.txt");
    sample(5000, "dwm.exe");
    sample(1000, "");

    auto counted = day();
    ASSERT_EQ(counted.byApp.size(), 4u);
    EXPECT_EQ(counted.byApp[0].app, "dwm.exe") << "the user's override beats the system shell rule";
    EXPECT_EQ(counted.byApp[0].category, ActivityCategory::focus);
    EXPECT_EQ(counted.byApp[1].app, "Editor.EXE");
    EXPECT_EQ(attribution_key(counted.byApp[1]), "editor.exe");
    EXPECT_EQ(counted.byApp[2].host, "news.example.com");
    EXPECT_EQ(counted.byApp[2].app, "Firefox");
    EXPECT_TRUE(counted.byApp[2].unsorted);
    EXPECT_EQ(counted.byApp[3].app, "") << "no process and no host: the empty key";
}

TEST_F(AggregatorTest, ANewDayStartsAfreshAndAnOpenSessionCarriesIntoIt)
{
    auto& live = aggregator();
    clock_ = noon + 13 * 3600 * 1000LL + 59 * 60 * 1000;  // 23:59
    sample(0, "gimp");
    sample(20000, "gimp");
    EXPECT_EQ(day().date, "2024-06-12");
    sample(60000, "gimp");  // 00:00:20 of the next day
    auto fresh = day();
    EXPECT_EQ(fresh.date, "2024-06-13");
    EXPECT_EQ(fresh.totalTrackedSec, 0u) << "without a session the sample that changes the day counts nothing";
    EXPECT_TRUE(fresh.byApp.empty());

    clock_ = noon + 2 * 86400 * 1000LL - 10 * 3600 * 1000LL - 60 * 1000;  // 23:59 of 2024-06-13
    live.begin_activity_session();
    sample(0, "gimp", "", 60);  // back at the keyboard
    sample(20000, "gimp");
    sample(20000, "gimp");  // 23:59:40
    EXPECT_EQ(live.session_focused_seconds(), 40u);
    sample(20000, "gimp");  // 00:00:00 of 2024-06-14
    auto carried = day();
    EXPECT_EQ(carried.date, "2024-06-14");
    EXPECT_EQ(carried.totalTrackedSec, 20u) << "the time since the session's last sample goes to the new day";
    EXPECT_EQ(carried.sessionSec, 20u);
    EXPECT_EQ(carried.earnedFocusSec, 20u);
    sample(15000, "gimp");
    EXPECT_EQ(live.end_activity_session(), 75u) << "the session kept its focused time across midnight";
}

TEST_F(AggregatorTest, IgnoringALiveAccountTakesItsSecondsOffTheDay)
{
    auto& live = aggregator();
    sample(0, "editor");
    sample(20000, "editor");
    for (int i = 0; i < 6; ++i)
        sample(20000, "steam");
    live.set_live_category("editor", ActivityCategory::distracting);
    auto relabelled = day();
    EXPECT_EQ(relabelled.byApp[1].category, ActivityCategory::distracting);
    EXPECT_EQ(relabelled.earnedFocusSec, 20u) << "no seconds move between counters";
    EXPECT_EQ(relabelled.distractionSpentSec, 120u);

    live.set_live_category("steam", ActivityCategory::ignored);
    auto ignored = day();
    EXPECT_EQ(ignored.totalTrackedSec, 20u);
    EXPECT_EQ(ignored.distractionSpentSec, 0u);
    ASSERT_EQ(ignored.byApp.size(), 1u);
    EXPECT_EQ(ignored.byApp[0].app, "editor");
}

TEST_F(AggregatorTest, TrackingOffCountsNothingAndGoalAndBudgetFollowTheSettings)
{
    auto& live = aggregator({}, {.goalSeconds = 0, .distractionBudgetSeconds = 0, .trackingEnabled = false});
    sample(0, "steam");
    sample(5000, "steam");
    EXPECT_EQ(day().totalTrackedSec, 0u);
    live.apply_rollup_settings({.goalSeconds = 0, .distractionBudgetSeconds = 0, .trackingEnabled = true});
    sample(5000, "steam");
    EXPECT_EQ(day().totalTrackedSec, 0u) << "tracking off did not even move the measuring point";
    sample(1000, "steam");
    auto counted = day();
    EXPECT_EQ(counted.distractionSpentSec, 1u);
    EXPECT_TRUE(counted.overBudget) << "a budget of 0 is spent by the first second";
    EXPECT_FALSE(counted.hitGoal) << "a goal of 0 is never hit";
}

}  // namespace
