/*
 * Drives a single guard through its session life: start, pause, resume, nudge answers, grants,
 * changed settings and end. Callers pass in the time with each call that needs it, so durations
 * can be checked to the millisecond without waiting. A nudge has to be earned with three matching
 * ticks before it can be answered, and grants and pauses are refused until a session runs. Each
 * call changes the one state that the snapshot shows, so the order of the calls within a test
 * matters.
 */
#include <gtest/gtest.h>

#include <limits>

#include "focus_guard/guard.hpp"
#include "json/write.hpp"

namespace {

using focus_guard::FocusGuard;
using records::FocusNudgeAction;
using records::FocusSessionStartRequest;
using records::PauseReason;

constexpr std::uint32_t own_pid = 4242;

records::FocusGuardSettings settings_with_default(std::uint64_t minutes)
{
    records::FocusGuardSettings settings;
    settings.defaultSessionMinutes = minutes;
    return settings;
}

TEST(FocusGuardTest, StartNormalisesTheRequestAndReplacesARunningSession)
{
    FocusGuard guard(settings_with_default(45), own_pid);
    // A new guard shows 90 although its settings say 45. The configured length appears after a
    // session has ended, or once settings are replaced on an idle guard.
    EXPECT_EQ(guard.snapshot_focus_state().durationMinutes, 90u);
    // The whole text is compared, so key order, explicit nulls and the form 0.0 are part of what
    // readers of this state receive.
    EXPECT_EQ(json::write_text(guard.snapshot_focus_state()),
              R"({"active":false,"paused":false,"sessionLabel":null,"taskId":null,"startedAt":null,)"
              R"("durationMinutes":90,"snoozeUntil":null,"nudgeCount":0,"lastAcknowledgedAt":null,"score":0.0,)"
              R"("lastSignalSummary":null,"currentNudge":null,"pausedAt":null,"accumulatedPauseMs":0,)"
              R"("pauseReason":null,"shield":"nudge","grants":[]})");

    struct Case {
        FocusSessionStartRequest request;
        std::string label;
        std::optional<std::string> task;
        std::uint64_t minutes;
    };
    // A blank label becomes "Focus session" and a blank task becomes null. The label is trimmed
    // but a task id that is not blank keeps its spaces, as " t1" shows. Without a requested length
    // the first argument of start_session applies, here 45; requested lengths are held within 15
    // to 240, so 5 gives 15 and 500 gives 240.
    const std::vector<Case> cases{
        {{.sessionLabel = "   ", .taskId = "  "}, "Focus session", std::nullopt, 45},
        {{.sessionLabel = " Write ", .durationMinutes = 5, .taskId = " t1"}, "Write", " t1", 15},
        {{.sessionLabel = "Read", .durationMinutes = 500}, "Read", std::nullopt, 240},
    };
    for (const Case& c : cases) {
        // From the second case on, a session is already running, so the loop also shows that a
        // start needs no end before it.
        auto state = guard.start_session(45, c.request, 1000);
        EXPECT_TRUE(state.active);
        EXPECT_EQ(state.sessionLabel, c.label);
        EXPECT_EQ(state.taskId, c.task);
        EXPECT_EQ(state.durationMinutes, c.minutes);
        EXPECT_EQ(state.lastSignalSummary, "Focus session started.");
    }

    // The grant exists so that the restart has something to drop: an exception belongs to the
    // session it was given in.
    guard.grant_exception({.process = "steam"}, 2000);
    auto restarted = guard.start_session(45, {.sessionLabel = "Again"}, 3000);
    EXPECT_TRUE(restarted.grants.empty());
    EXPECT_EQ(restarted.startedAt, 3000);
    EXPECT_EQ(restarted.score, 0.0);

    auto ended = guard.end_session();
    EXPECT_FALSE(ended.active);
    // Ending puts the configured 45 back, ready for the next start.
    EXPECT_EQ(ended.durationMinutes, 45u);
    EXPECT_FALSE(ended.lastSignalSummary.has_value());
}

TEST(FocusGuardTest, PausesAddUpOnlyWhenFinishedAndNeverRunBackwardsOrOverflow)
{
    FocusGuard guard({}, own_pid);
    EXPECT_FALSE(guard.pause_session(PauseReason::manual, 0).paused) << "an idle guard cannot pause";
    guard.start_session(90, {.sessionLabel = "x"}, 0);
    auto paused = guard.pause_session(PauseReason::manual, 1000);
    EXPECT_TRUE(paused.paused);
    EXPECT_EQ(paused.pauseReason, PauseReason::manual);
    EXPECT_EQ(paused.lastSignalSummary, "Session paused.");
    // Keeping 1000 as the beginning is what makes the resume at 4000 add 4000 - 1000 = 3000.
    // Taking 5000 instead would lose the time already paused.
    EXPECT_EQ(guard.pause_session(PauseReason::manual, 5000).pausedAt, 1000) << "pausing twice keeps the first";
    auto resumed = guard.resume_session(4000);
    EXPECT_EQ(resumed.accumulatedPauseMs, 3000u);
    EXPECT_FALSE(resumed.pausedAt.has_value());
    EXPECT_EQ(resumed.lastSignalSummary, "Session resumed.");

    guard.pause_session(PauseReason::manual, 10'000);
    // The pause began at 10'000 and ends at 9'000, a negative span. It counts as zero, so the
    // total stays at 3000 instead of shrinking or wrapping round.
    EXPECT_EQ(guard.resume_session(9'000).accumulatedPauseMs, 3000u) << "a clock that went back adds nothing";

    // From the lowest to the highest signed value is 2^64 - 1, which just fits the unsigned total
    // but not a signed subtraction. The 3000 already counted would then push the sum over, so it
    // must stop at the maximum.
    guard.pause_session(PauseReason::manual, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(guard.resume_session(std::numeric_limits<std::int64_t>::max()).accumulatedPauseMs,
              std::numeric_limits<std::uint64_t>::max())
        << "the sum saturates";
}

TEST(FocusGuardTest, AnsweringANudgeEndsADriftReviewWhateverTheAction)
{
    struct Case {
        records::FocusNudgeAcknowledgeRequest request;
        double score;
        std::optional<std::int64_t> snooze_until;
        std::string summary;
    };
    // Going back to focus and snoozing both clear the score; dismissing keeps it at 8.25, so drift
    // that goes on is still counted. A snooze lasts 5 minutes unless told otherwise and is held
    // within 1 to 30: 0 gives 1 and 45 gives 30, in the summary as well as in the end time.
    const std::vector<Case> cases{
        {{.action = FocusNudgeAction::backToFocus}, 0.0, std::nullopt, "Back on track."},
        {{.action = FocusNudgeAction::snooze}, 0.0, 10'000 + 5 * 60'000, "Focus guard snoozed for 5 minutes."},
        {{.action = FocusNudgeAction::snooze, .snoozeMinutes = 0},
         0.0,
         10'000 + 60'000,
         "Focus guard snoozed for 1 minutes."},
        {{.action = FocusNudgeAction::snooze, .snoozeMinutes = 45},
         0.0,
         10'000 + 30 * 60'000,
         "Focus guard snoozed for 30 minutes."},
        {{.action = FocusNudgeAction::dismiss}, 8.25, std::nullopt, "Nudge dismissed. Guard still monitoring."},
    };
    for (const Case& c : cases) {
        records::FocusGuardSettings settings;
        settings.interventionMode = records::InterventionMode::hard;
        // A fresh guard for each case, because an answer leaves a score and perhaps a snooze
        // behind that would alter the next run.
        FocusGuard guard(settings, own_pid);
        guard.start_session(90, {.sessionLabel = "Essay"}, 0);
        std::optional<focus_guard::TickOutcome> outcome;
        // Three matches of 2.75 reach 8.25, past the default threshold of 6.0, so the nudge comes
        // at 3000. In hard mode that nudge also pauses the session.
        for (std::int64_t at : {1000, 2000, 3000})
            outcome = guard.guard_tick({.process_name = "steam", .process_id = 7, .observed_at = at});
        ASSERT_TRUE(outcome.has_value());
        EXPECT_TRUE(outcome->state.paused);
        EXPECT_EQ(outcome->state.pauseReason, PauseReason::nudge);
        EXPECT_EQ(outcome->state.lastSignalSummary, "Session paused for drift review.");

        auto state = guard.acknowledge_nudge(c.request, 10'000);
        EXPECT_FALSE(state.paused);
        // The review pause began with the nudge at 3000 and the answer closes it at 10'000, so
        // 7000 is added for each of the actions.
        EXPECT_EQ(state.accumulatedPauseMs, 7000u);
        EXPECT_FALSE(state.currentNudge.has_value());
        EXPECT_EQ(state.lastAcknowledgedAt, 10'000);
        EXPECT_EQ(state.score, c.score);
        EXPECT_EQ(state.snoozeUntil, c.snooze_until);
        EXPECT_EQ(state.lastSignalSummary, c.summary);
    }
}

TEST(FocusGuardTest, GrantsAreLowerCasedBoundedAndReplaceEarlierOnesForTheSameProcess)
{
    FocusGuard guard({}, own_pid);
    EXPECT_FALSE(guard.grant_exception({.process = "steam"}, 0).has_value()) << "no grant while idle";
    guard.start_session(90, {.sessionLabel = "x"}, 0);
    EXPECT_FALSE(guard.grant_exception({.process = "  "}, 0).has_value());

    // The name is trimmed and lower-cased but keeps its ".exe". A length of 0 is raised to one
    // minute, and with no label given the summary uses the process name.
    auto first = guard.grant_exception({.process = " Chrome.EXE ", .minutes = 0}, 1000);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->grant.process, "chrome.exe");
    EXPECT_EQ(first->grant.reason, "No reason given.");
    EXPECT_EQ(first->grant.expiresAt, 1000 + 60'000);
    EXPECT_EQ(first->state.lastSignalSummary, "chrome.exe unblocked for 1 minutes.");

    auto second =
        guard.grant_exception({.process = "chrome.exe", .label = " Chrome ", .reason = " docs ", .minutes = 90}, 2000);
    ASSERT_TRUE(second.has_value());
    // The second grant names the same process once normalised, so it takes the place of the first.
    // Its 90 minutes are cut to 60, and the trimmed label is used in the summary.
    ASSERT_EQ(second->state.grants.size(), 1u);
    EXPECT_EQ(second->grant.expiresAt, 2000 + 60 * 60'000);
    EXPECT_EQ(second->grant.reason, "docs");
    EXPECT_EQ(second->state.lastSignalSummary, "Chrome unblocked for 60 minutes.");
    // With no length given a grant lasts 10 minutes.
    EXPECT_EQ(guard.grant_exception({.process = "steam"}, 3000)->grant.expiresAt, 3000 + 10 * 60'000);
}

TEST(FocusGuardTest, DisablingTheGuardEndsADriftReviewButKeepsAManualPause)
{
    records::FocusGuardSettings disabled;
    disabled.enabled = false;

    FocusGuard manual({}, own_pid);
    manual.start_session(90, {.sessionLabel = "x"}, 0);
    manual.pause_session(PauseReason::manual, 100);
    manual.replace_settings(disabled, 500);
    // The user asked for this pause, so switching the guard off must not start the session clock
    // again.
    EXPECT_TRUE(manual.snapshot_focus_state().paused);
    EXPECT_EQ(manual.snapshot_focus_state().lastSignalSummary, "Focus guard disabled.");

    records::FocusGuardSettings hard;
    hard.interventionMode = records::InterventionMode::hard;
    FocusGuard review(hard, own_pid);
    review.start_session(90, {.sessionLabel = "x"}, 0);
    // In hard mode the third match opens a review pause at 3000.
    for (std::int64_t at : {1000, 2000, 3000})
        review.guard_tick({.process_name = "discord", .observed_at = at});
    ASSERT_TRUE(review.snapshot_focus_state().paused);
    review.replace_settings(disabled, 4000);
    auto state = review.snapshot_focus_state();
    EXPECT_FALSE(state.paused);
    // Nobody could answer the nudge of a disabled guard, so disabling closes the pause itself:
    // 4000 - 3000 = 1000.
    EXPECT_EQ(state.accumulatedPauseMs, 1000u);
    EXPECT_FALSE(state.currentNudge.has_value());
    EXPECT_EQ(state.score, 0.0);

    FocusGuard idle({}, own_pid);
    // While idle, the guard takes the new default length into its shown state at once.
    idle.replace_settings(settings_with_default(30), 0);
    EXPECT_EQ(idle.snapshot_focus_state().durationMinutes, 30u);
    idle.start_session(90, {.sessionLabel = "x"}, 0);
    idle.replace_settings(settings_with_default(60), 0);
    EXPECT_EQ(idle.snapshot_focus_state().durationMinutes, 90u) << "a running session keeps its length";
}

}  // namespace
