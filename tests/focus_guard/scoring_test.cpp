// Scoring and the shield decision over recorded runs of foreground samples:
// each row is one poll tick and the score and nudge the guard must show after it.
#include <gtest/gtest.h>

#include <functional>

#include "focus_guard/guard.hpp"

namespace {

using focus_guard::FocusGuard;
using focus_guard::ForegroundSample;

constexpr std::uint32_t own_pid = 4242;

// One row of a recorded run: the sample to feed in, then what must hold afterwards. Rows are
// filled by position, so the idle seconds stand last with a default and most rows can leave them
// out.
struct Tick {
    const char* process;
    const char* title;
    std::int64_t at;
    double score;  // after the tick
    bool nudges;
    std::uint64_t idle = 0;
};

// Both hooks default to doing nothing, so a plain run needs just a name and its ticks. They act at
// different times: configure changes the settings before the guard is built from them, while
// before acts on the guard once its session runs, because a grant is refused on an idle one.
struct RecordedRun {
    const char* name;
    std::vector<Tick> ticks;
    std::function<void(records::FocusGuardSettings&)> configure = [](auto&) {};
    std::function<void(FocusGuard&)> before = [](FocusGuard&) {};
};

// Window and process id are the same for all rows, so a switch between "editor" and "terminal"
// shows in the process name alone. An empty string leaves the field unset instead of set to "".
// Both pointers are read without a check and must not be null.
ForegroundSample sample_of(const Tick& tick)
{
    ForegroundSample sample{.window = 1, .process_id = 7, .observed_at = tick.at, .idle_seconds = tick.idle};
    if (*tick.process)
        sample.process_name = tick.process;
    if (*tick.title)
        sample.window_title = tick.title;
    return sample;
}

// Unless a run changes them, the default settings hold: threshold 6.0, cool-down 8 minutes, 4
// nudges a session. A match adds 2.75, so 5.5 stays below the threshold and 8.25 passes it. The
// top is 12: 11.0 + 2.75 would be 13.75. Quiet ticks take off 1.1, so 2.75 becomes 1.65, 0.55 and
// then 0. The switch at 1000 is the first, so the one at 3000 is the third and adds 1.5; reaching
// exactly 6.0 is enough to nudge.
const std::vector<RecordedRun>& recorded_runs()
{
    // For the 30 s window, the tick at 40'000 sees switches at 10'000, 20'000 and 40'000, the
    // oldest exactly 30 s back, and adds 1.5. At 70'001 the switch at 40'000 is one millisecond
    // too old, so the tick counts as quiet: 1.5 - 1.1 = 0.4. Idle time has a similar edge: 59
    // seconds still scores and 60 clears. The grant run relies on the default 10 minutes from time
    // 0 to cover both its ticks.
    static const std::vector<RecordedRun> runs{
        {"three matches reach the threshold and nudge on the third",
         {{"steam", "", 1000, 2.75, false}, {"steam", "", 2000, 5.5, false}, {"steam", "", 3000, 8.25, true}}},
        {"the score stops at 12 and the cap holds nudges back",
         {{"steam", "", 1000, 2.75, false},
          {"steam", "", 2000, 5.5, false},
          {"steam", "", 3000, 8.25, true},
          {"steam", "", 4000, 11.0, false},
          {"steam", "", 5000, 12.0, false},
          {"steam", "", 6000, 12.0, false}},
         [](auto& s) { s.maxNudgesPerSession = 1; }},
        {"quiet evaluated ticks decay by 1.1 and never below 0",
         {{"steam", "", 1000, 2.75, false},
          {"editor", "notes.txt", 2000, 1.65, false},
          {"editor", "notes.txt", 3000, 0.55, false},
          {"editor", "notes.txt", 4000, 0.0, false}}},
        {"allowed ticks decay by 2.0",
         {{"steam", "", 1000, 2.75, false},
          {"steam", "", 2000, 5.5, false},
          {"editor", "", 3000, 3.5, false},
          {"editor", "", 4000, 1.5, false}},
         [](auto& s) { s.allowProcesses = {"editor"}; }},
        {"idle for a minute clears the score even among matches",
         {{"steam", "", 1000, 2.75, false},
          {"steam", "", 2000, 5.5, false, 59},
          {"steam", "", 3000, 0.0, false, 60},
          {"steam", "", 4000, 2.75, false}}},
        {"rapid switching alone adds 1.5 from the third switch within 30 s",
         {{"editor", "", 0, 0.0, false},
          {"terminal", "", 1000, 0.0, false},
          {"editor", "", 2000, 0.0, false},
          {"terminal", "", 3000, 1.5, false},
          {"editor", "", 4000, 3.0, false},
          {"terminal", "", 5000, 4.5, false},
          {"editor", "", 6000, 6.0, true}}},
        {"a switch exactly 30 s old still counts; older ones do not",
         {{"editor", "", 0, 0.0, false},
          {"terminal", "", 10'000, 0.0, false},
          {"editor", "", 20'000, 0.0, false},
          {"terminal", "", 40'000, 1.5, false},
          {"editor", "", 70'001, 0.4, false}}},
        {"the cool-down holds the next nudge after a dismissal",
         {{"steam", "", 1000, 2.75, false},
          {"steam", "", 2000, 5.5, false},
          {"steam", "", 3000, 8.25, true},
          {"steam", "", 4000, 11.0, false}}},
        {"a granted process scores as allowed",
         {{"steam", "", 1000, 0.0, false}, {"Steam", "", 2000, 0.0, false}},
         [](auto&) {},
         [](FocusGuard& guard) { guard.grant_exception({.process = "STEAM"}, 0); }},
        {"a snooze keeps the score at 0 until it ends",
         {{"steam", "", 1000, 0.0, false}, {"steam", "", 60'000, 2.75, false}},
         [](auto&) {},
         [](FocusGuard& guard) {
             // A snooze is accepted although no nudge is waiting yet. One minute from 0 ends at
             // 60'000, and the tick at that very instant scores again, so the end is not part of
             // the snooze.
             guard.acknowledge_nudge({.action = records::FocusNudgeAction::snooze, .snoozeMinutes = 1}, 0);
         }},
        {"a host read from the title matches the block list",
         {{"firefox", "Cats - clips.example.com - Firefox", 1000, 2.75, false},
          {"firefox", "Cats - clips.example.com - Firefox", 2000, 5.5, false},
          {"firefox", "Cats - clips.example.com - Firefox", 3000, 8.25, true}},
         [](auto& s) { s.blockHosts = {"clips.example.com"}; }},
    };
    return runs;
}

TEST(GuardScoringTest, RecordedRunsGiveTheExpectedScoresAndNudges)
{
    for (const RecordedRun& run : recorded_runs()) {
        records::FocusGuardSettings settings;
        run.configure(settings);
        // A new guard for each run, since score, recent switches and nudge count all carry over
        // from tick to tick.
        FocusGuard guard(settings, own_pid);
        guard.start_session(90, {.sessionLabel = "Essay"}, 0);
        run.before(guard);
        for (const Tick& tick : run.ticks) {
            auto outcome = guard.guard_tick(sample_of(tick));
            // The score is read from the snapshot because the tick returns a value just when it
            // nudges. The tolerance is there because steps such as 1.1 have no exact binary form.
            EXPECT_NEAR(guard.snapshot_focus_state().score, tick.score, 1e-9) << run.name << " at " << tick.at;
            EXPECT_EQ(outcome.has_value(), tick.nudges) << run.name << " at " << tick.at;
            // A nudge left unanswered would itself hold back the next one. Dismissing it leaves
            // the cool-down as the remaining reason, and a dismissal keeps the score, which goes
            // on to 11.0. The run is picked by the start of its name, so renaming that row would
            // skip this step.
            if (outcome && std::string(run.name).starts_with("the cool-down"))
                guard.acknowledge_nudge({.action = records::FocusNudgeAction::dismiss}, tick.at);
        }
    }
}

TEST(GuardScoringTest, ANudgeCarriesTheSentenceTheSampleAndAMatchingHistoryLine)
{
    records::FocusGuardSettings settings;
    // The catalogue already knows "YouTube"; adding "youtube" here makes one sample match from two
    // sources.
    settings.blockHosts = {"youtube"};
    settings.nudgeStyle = records::NudgeStyle::card;
    settings.interventionMode = records::InterventionMode::soft;
    FocusGuard guard(settings, own_pid);
    guard.start_session(90, {.sessionLabel = "Essay"}, 500);
    std::optional<focus_guard::TickOutcome> outcome;
    // Just the last outcome is kept, so this also checks that the nudge comes on the third tick.
    // Had it come on the second, it would be waiting and the third tick would return nothing.
    for (std::int64_t at : {1000, 2000, 3000})
        outcome = guard.guard_tick(
            {.process_name = "firefox", .window_title = "Cats - youtube.com - Firefox", .observed_at = at});
    ASSERT_TRUE(outcome.has_value());
    const auto& nudge = outcome->nudge;
    // The sentence joins the signals with commas, puts the host read from the title in brackets
    // and ends with the session's label.
    EXPECT_EQ(nudge.reasonSummary, "You seem off track: YouTube, youtube (youtube.com) is taking over this session. "
                                   "Come back to Essay.");
    // Both spellings stay in the nudge, while the shield decision folds such repeats into one.
    EXPECT_EQ(nudge.matchedSignals, (std::vector<std::string>{"YouTube", "youtube"}));
    EXPECT_EQ(nudge.matchedHost, "youtube.com");
    EXPECT_EQ(nudge.suggestedActions, (std::vector<std::string>{"Back to focus", "5 min break", "Dismiss"}));
    EXPECT_EQ(nudge.nudgeCount, 1u);
    EXPECT_EQ(nudge.nudgeStyle, records::NudgeStyle::card);
    EXPECT_FALSE(outcome->show_window) << "soft mode with cards shows no window";
    EXPECT_EQ(outcome->state.currentNudge, nudge);
    // The entry carries the start of its session, 500, beside the time of the sample, 3000, which
    // ties a nudge to the session it came from.
    EXPECT_EQ(outcome->history_entry.sessionStartedAt, 500);
    EXPECT_EQ(outcome->history_entry.occurredAt, 3000);
    EXPECT_EQ(outcome->history_entry.matchedSignals, nudge.matchedSignals);
    EXPECT_EQ(outcome->history_entry.matchedWindowTitle, "Cats - youtube.com - Firefox");

    EXPECT_FALSE(guard.guard_tick({.process_name = "firefox", .window_title = "youtube", .observed_at = 4000}))
        << "a waiting nudge holds back the next";
}

TEST(GuardScoringTest, ScatteredSwitchingWithoutSignalsSaysSoWithTheScore)
{
    FocusGuard guard({}, own_pid);
    guard.start_session(90, {.sessionLabel = "Essay"}, 0);
    std::optional<focus_guard::TickOutcome> outcome;
    const char* apps[] = {"a", "b", "a", "b", "a", "b", "a"};
    // Seven ticks make six switches. The third comes at 3000 and adds the first 1.5, and the
    // following three bring 3.0, 4.5 and 6.0, so the last tick is the one that nudges. No signal
    // matched, hence the other sentence.
    for (int i = 0; i < 7; ++i)
        outcome = guard.guard_tick({.process_name = apps[i], .observed_at = i * 1000});
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->nudge.reasonSummary,
              "You keep bouncing between apps and your focus score is 6.0. Come back to Essay.");
}

TEST(ShieldDecisionTest, OnlyAShieldLevelSessionRaisesAShieldOverADistraction)
{
    using focus_guard::ShieldClear;
    using focus_guard::ShieldKeep;
    using focus_guard::ShieldTarget;
    records::FocusGuardSettings settings;
    settings.blockHosts = {"youtube"};
    settings.allowProcesses = {"code"};

    FocusGuard guard(settings, own_pid);
    // The display name is deliberately blank, and the process has a capital so that the
    // lower-cased process and the readable label can be told apart.
    ForegroundSample video{.window = 9,
                           .process_name = "Firefox",
                           .window_title = "youtube.com",
                           .display_name = "  ",
                           .process_id = 7,
                           .observed_at = 100};
    EXPECT_EQ(guard.decide_shield(video), focus_guard::ShieldDecision(ShieldClear{})) << "idle";
    guard.start_session(90, {.sessionLabel = "Essay", .shield = records::ShieldLevel::nudge}, 0);
    EXPECT_EQ(guard.decide_shield(video), focus_guard::ShieldDecision(ShieldClear{})) << "nudge level";

    // Starting again replaces the session, which is how the level changes from nudge to shield.
    guard.start_session(90, {.sessionLabel = "Essay", .shield = records::ShieldLevel::shield}, 0);
    auto engaged = guard.decide_shield(video);
    ASSERT_TRUE(std::holds_alternative<ShieldTarget>(engaged));
    const auto& target = std::get<ShieldTarget>(engaged);
    EXPECT_EQ(target.process, "firefox");
    EXPECT_EQ(target.label, "Firefox") << "a blank display name falls back to the process";
    EXPECT_EQ(target.signals, std::vector<std::string>{"YouTube"}) << "repeats differing in case count once";
    EXPECT_EQ(target.window, 9u);
    EXPECT_EQ(target.sessionLabel, "Essay");

    struct Case {
        const char* name;
        ForegroundSample sample;
        focus_guard::ShieldDecision decision;
    };
    // Keep is the answer for samples that are not judged at all; clear is for those judged and
    // found harmless. The first four rows carry "youtube" in the title, which would match, so the
    // process checks must come before any matching of signals. The own window is known by its
    // process id, not by its name.
    const std::vector<Case> cases{
        {"no process", {.window_title = "youtube", .observed_at = 100}, ShieldKeep{}},
        {"our own window", {.process_name = "zintra", .window_title = "youtube", .process_id = own_pid}, ShieldKeep{}},
        {"desktop shell", {.process_name = "LogonUI.exe", .window_title = "youtube"}, ShieldKeep{}},
        {"allowed", {.process_name = "code", .window_title = "youtube"}, ShieldClear{}},
        {"nothing matches", {.process_name = "editor", .window_title = "notes"}, ShieldClear{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(guard.decide_shield(c.sample), c.decision) << c.name;

    // The grant runs from 0 to 60'000. The sample at 100 falls inside it, and moving the same
    // sample to 60'000 lands on the first instant outside.
    guard.grant_exception({.process = "firefox", .minutes = 1}, 0);
    EXPECT_EQ(guard.decide_shield(video), focus_guard::ShieldDecision(ShieldClear{})) << "granted";
    video.observed_at = 60'000;
    EXPECT_TRUE(std::holds_alternative<ShieldTarget>(guard.decide_shield(video))) << "the grant expired";
    // The snapshot is given no time, so this shows that the decision at 60'000 removed the expired
    // grant from the state.
    EXPECT_TRUE(guard.snapshot_focus_state().grants.empty()) << "and was dropped";

    guard.pause_session(records::PauseReason::manual, 61'000);
    EXPECT_EQ(guard.decide_shield(video), focus_guard::ShieldDecision(ShieldClear{})) << "paused";
}

}  // namespace
