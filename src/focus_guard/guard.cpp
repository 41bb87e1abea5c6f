/*
 * Keeps the state of one focus session and decides, sample by sample, when to nudge the user and
 * which window to shield. guard_tick feeds a sample to evaluate_sample, which moves a drift score
 * up or down; once a nudge is due, guard_tick records it, pauses the session in hard mode and
 * returns what to show and store. decide_shield judges a sample by itself, without the score. All
 * of this shares state_, settings_ and tracker_, so the entry points take lock_, and helpers such
 * as evaluate_sample, close_pause and pause_for_drift rely on it being held.
 */
#include "focus_guard/guard.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>

#include "focus_guard/classify.hpp"
#include "focus_guard/settings.hpp"
#include "records/list_ops.hpp"
#include "text/ascii.hpp"
#include "text/white_space.hpp"

namespace focus_guard {
namespace {

using records::FocusState;
using records::PauseReason;

constexpr std::int64_t minute_ms = 60'000;
// A switch exactly this old still counts; one millisecond more and it is dropped.
constexpr std::int64_t switch_window_ms = 30'000;
constexpr std::size_t scattered_switches = 3;
constexpr std::uint64_t idle_after_seconds = 60;
// The cap limits how long old drift lingers: from 12.0 the score is back at 0 after 11 samples at
// evaluated_decay, or 6 at allowed_decay.
constexpr double max_score = 12.0;
// Added once per sample, however many signals matched.
constexpr double signal_weight = 2.75;
constexpr double scattered_weight = 1.5;
constexpr double evaluated_decay = 1.1;
// Time in an allowed or granted program lowers the score faster than time in one that merely shows
// no signal.
constexpr double allowed_decay = 2.0;
constexpr const char* default_label = "Focus session";

FocusState default_state(std::uint64_t duration_minutes)
{
    FocusState state;
    state.durationMinutes = duration_minutes;
    return state;
}

std::string normalize_session_label(std::string_view label)
{
    std::string_view trimmed = text::trim_white_space(label);
    return trimmed.empty() ? default_label : std::string(trimmed);
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b)
{
    // Compares with the room left above `a`, because the sum itself would already have wrapped.
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// max(0, later - earlier), without overflow.
std::uint64_t elapsed_ms(std::int64_t earlier, std::int64_t later)
{
    if (later <= earlier)
        return 0;
    // Subtracting as unsigned gives the right distance even where the signed difference would
    // overflow: from -5 to 10 it yields 15.
    return static_cast<std::uint64_t>(later) - static_cast<std::uint64_t>(earlier);
}

// A default when absent, at most `ceiling`, and never 0.
std::uint64_t bounded_minutes(const std::optional<std::uint64_t>& minutes, std::uint64_t fallback,
                              std::uint64_t ceiling)
{
    // With a fallback of 5 and a ceiling of 30, an absent value gives 5, 0 gives 1 and 45 gives
    // 30. The ceiling must be at least 1, as std::clamp needs ordered bounds.
    return std::clamp<std::uint64_t>(minutes.value_or(fallback), 1, ceiling);
}

// The view points into the optional's own string, so it must not outlive the sample it came from.
std::string_view or_empty(const std::optional<std::string>& text) { return text ? std::string_view(*text) : ""; }

// What counts as one app when switches are counted: the process name, or the title if there is no
// name. With title keys, a changed title counts as a switch. Neither gives no key, and the sample
// leaves the trail as it was.
std::optional<std::string> app_key(const ForegroundSample& sample)
{
    if (!text::is_blank(or_empty(sample.process_name)))
        return text::ascii_lower(*sample.process_name);
    if (!text::is_blank(or_empty(sample.window_title)))
        return text::ascii_lower(*sample.window_title);
    return std::nullopt;
}

template <class Same>
std::vector<std::string> without_repeats(std::vector<std::string> signals, Same same)
{
    // Keeps the first of each group of equals, in the given order. What counts as equal is up to
    // the caller: guard_tick's path compares exactly, the shield without regard to ASCII case.
    std::vector<std::string> kept;
    for (std::string& signal : signals) {
        if (std::ranges::none_of(kept, [&](const std::string& k) { return same(k, signal); }))
            kept.push_back(std::move(signal));
    }
    return kept;
}

std::vector<std::string> signals_of(const ForegroundSample& sample, const std::optional<std::string>& host,
                                    const records::FocusGuardSettings& settings)
{
    // Catalogue labels go in front of the user's own entries, so when repeats are removed the
    // catalogue's spelling is the one that stays.
    std::vector<std::string> signals = catalogue_matches(or_empty(sample.process_name), or_empty(sample.window_title));
    std::ranges::move(block_list_matches(or_empty(sample.process_name), host, settings), std::back_inserter(signals));
    return signals;
}

std::string drift_sentence(const std::vector<std::string>& signals, bool scattered,
                           const std::optional<std::string>& host, double score,
                           const std::optional<std::string>& session_label)
{
    std::string label = session_label ? *session_label : "focus session";
    std::string suffix = host && !host->empty() ? fmt::format(" ({})", *host) : "";
    std::string list;
    for (const std::string& signal : signals)
        list += (list.empty() ? "" : ", ") + signal;
    // The cases run from most to least specific. Signal "Reddit", host reddit.com and label
    // "Essay" without scattering give "You seem off track: Reddit (reddit.com) is taking over this
    // session. Come back to Essay."
    if (!signals.empty() && scattered)
        return fmt::format("You drifted toward {}{} and the app switching pattern looks scattered. Come back to {}.",
                           list, suffix, label);
    if (!signals.empty())
        return fmt::format("You seem off track: {}{} is taking over this session. Come back to {}.", list, suffix,
                           label);
    if (scattered)
        return fmt::format("You keep bouncing between apps and your focus score is {:.1f}. Come back to {}.", score,
                           label);
    // Reached with neither signals nor scattering. Such a sample adds nothing to the score, so
    // this sentence does not end up in a nudge.
    return fmt::format("Come back to {}.", label);
}

}  // namespace

// Settings are clamped on the way in, as in replace_settings, so the rest of the class works with
// clamped values. The 90 minutes are only the idle display until a session starts or ends or new
// settings arrive.
FocusGuard::FocusGuard(records::FocusGuardSettings settings, std::uint32_t own_process_id, SessionOwner owner)
    : state_(default_state(90))
    , settings_(clamp_focus_guard_settings(std::move(settings)))
    , own_process_id_(own_process_id)
    , owner_(std::move(owner))
{
}

bool FocusGuard::runs_session_of_current_user(std::int64_t started_at) const
{
    std::scoped_lock guard(lock_);
    // The start time identifies the session, so work begun for an earlier one is recognised as
    // stale. With an owner callback, the user now must also be the one who started it; without
    // one, that test is passed over.
    return state_.active && state_.startedAt == started_at && (!owner_ || owner_() == session_owner_);
}

void FocusGuard::close_pause(std::int64_t now)
{
    // The pause's length is added before pausedAt is cleared. A pause from 1,000 to 61,000 adds
    // 60,000 ms; a clock that went backwards adds 0.
    if (state_.pausedAt)
        state_.accumulatedPauseMs = saturating_add(state_.accumulatedPauseMs, elapsed_ms(*state_.pausedAt, now));
    state_.paused = false;
    state_.pauseReason.reset();
    state_.pausedAt.reset();
}

// Forgets the last nudge as well, so the cooldown ends with it. reset_app_trail is the milder
// form, which lets the cooldown run on.
void FocusGuard::clear_tracker() { tracker_ = {}; }

void FocusGuard::reset_app_trail()
{
    tracker_.switch_times.clear();
    tracker_.last_app_key.reset();
}

void FocusGuard::pause_for_drift(PauseReason reason, std::int64_t now)
{
    // An existing pause keeps its reason and start time. Overwriting them would lose paused time,
    // and could turn a manual pause into one that answering a nudge lifts.
    if (!state_.active || state_.paused)
        return;
    state_.paused = true;
    state_.pausedAt = now;
    state_.pauseReason = reason;
    state_.lastSignalSummary = reason == PauseReason::manual ? "Session paused." : "Session paused for drift review.";
}

FocusState FocusGuard::start_session(std::uint64_t default_minutes, const records::FocusSessionStartRequest& request,
                                     std::int64_t now)
{
    std::scoped_lock guard(lock_);
    // Built from a fresh state, so score, nudge count, grants, snooze and pause time of an earlier
    // session do not carry over. The duration is held to 15 to 240 minutes: a request for 5 gives
    // 15.
    FocusState state =
        default_state(std::clamp<std::uint64_t>(request.durationMinutes.value_or(default_minutes), 15, 240));
    state.active = true;
    state.startedAt = now;
    state.sessionLabel = normalize_session_label(request.sessionLabel);
    if (request.taskId && !text::is_blank(*request.taskId))
        state.taskId = request.taskId;
    state.shield = request.shield;
    state.lastSignalSummary = "Focus session started.";
    state_ = std::move(state);
    // Remembered for runs_session_of_current_user; without an owner callback it stays 0 and is not
    // consulted. The callback runs with lock_ held.
    session_owner_ = owner_ ? owner_() : 0;
    clear_tracker();
    return state_;
}

FocusState FocusGuard::pause_session(PauseReason reason, std::int64_t now)
{
    std::scoped_lock guard(lock_);
    pause_for_drift(reason, now);
    return state_;
}

FocusState FocusGuard::resume_session(std::int64_t now)
{
    std::scoped_lock guard(lock_);
    // Does nothing unless a session is paused. Score and app trail start anew, so switches made
    // before or around the pause do not count as scattering afterwards.
    if (state_.active && state_.paused) {
        close_pause(now);
        state_.lastSignalSummary = "Session resumed.";
        state_.score = 0;
        reset_app_trail();
    }
    return state_;
}

FocusState FocusGuard::end_session()
{
    std::scoped_lock guard(lock_);
    // The idle state shows the default duration from the settings, ready for the next start.
    state_ = default_state(settings_.defaultSessionMinutes);
    clear_tracker();
    return state_;
}

FocusState FocusGuard::acknowledge_nudge(const records::FocusNudgeAcknowledgeRequest& request, std::int64_t now)
{
    std::scoped_lock guard(lock_);
    if (!state_.active)
        return state_;
    state_.lastAcknowledgedAt = now;
    state_.currentNudge.reset();
    // Only a pause that a nudge caused is lifted by answering it. One the user made by hand stays
    // until resume_session.
    if (state_.paused && state_.pauseReason == PauseReason::nudge)
        close_pause(now);
    switch (request.action) {
    // A clean start: the score and any snooze go, and so do the recorded switches. The time of the
    // last nudge stays, so the cooldown still holds.
    case records::FocusNudgeAction::backToFocus:
        state_.score = 0;
        state_.snoozeUntil.reset();
        state_.lastSignalSummary = "Back on track.";
        reset_app_trail();
        break;
    case records::FocusNudgeAction::snooze: {
        std::uint64_t minutes = bounded_minutes(request.snoozeMinutes, 5, 30);
        state_.score = 0;
        // Without a number of minutes this is now + 5 * 60,000, and a request for 45 is cut to 30.
        // Until that moment guard_tick returns early and keeps the score at 0.
        state_.snoozeUntil = now + static_cast<std::int64_t>(minutes) * minute_ms;
        state_.lastSignalSummary = fmt::format("Focus guard snoozed for {} minutes.", minutes);
        break;
    }
    // The score is left as it is, so further drift can bring the next nudge once the cooldown is
    // over.
    case records::FocusNudgeAction::dismiss:
        state_.lastSignalSummary = "Nudge dismissed. Guard still monitoring.";
        break;
    }
    return state_;
}

records::FocusGuardSettings FocusGuard::replace_settings(const records::FocusGuardSettings& settings, std::int64_t now)
{
    std::scoped_lock guard(lock_);
    settings_ = clamp_focus_guard_settings(settings);
    // Switching the guard off drops the open nudge and the pause it caused, since otherwise the
    // session would stay paused over a nudge no longer shown. The session itself goes on, and a
    // manual pause is kept.
    if (!settings_.enabled) {
        state_.score = 0;
        state_.lastSignalSummary = "Focus guard disabled.";
        state_.currentNudge.reset();
        if (state_.active && state_.paused && state_.pauseReason == PauseReason::nudge)
            close_pause(now);
        clear_tracker();
    } else if (!state_.active) {
        // A running session keeps the duration it started with; only the idle state follows the
        // new default.
        state_.durationMinutes = settings_.defaultSessionMinutes;
    }
    return settings_;
}

std::optional<FocusGuard::Granted> FocusGuard::grant_exception(const records::FocusShieldGrantRequest& request,
                                                               std::int64_t now)
{
    std::scoped_lock guard(lock_);
    std::string_view process = text::trim_white_space(request.process);
    // No session, or a process name of white space only, gives no grant, and the state is left
    // untouched.
    if (!state_.active || process.empty())
        return std::nullopt;
    records::FocusShieldGrant grant;
    // Stored in lower case because has_active_grant lowers only the process it looks up, and so
    // that a second grant for the same program is found and replaced below.
    grant.process = text::ascii_lower(process);
    std::uint64_t minutes = bounded_minutes(request.minutes, 10, 60);
    std::string_view reason = text::trim_white_space(request.reason);
    grant.reason = reason.empty() ? "No reason given." : std::string(reason);
    if (request.label && !text::is_blank(*request.label))
        grant.label = std::string(text::trim_white_space(*request.label));
    grant.grantedAt = now;
    grant.expiresAt = now + static_cast<std::int64_t>(minutes) * minute_ms;

    // Expired grants and an older one for this process go before the new one is added, so a
    // program has one grant at a time. A renewal restarts the time from now, even when that ends
    // sooner than before.
    records::prune_expired_grants(state_.grants, now);
    records::remove_by_key(state_.grants, grant.process, &records::FocusShieldGrant::process);
    state_.grants.push_back(grant);
    state_.lastSignalSummary =
        fmt::format("{} unblocked for {} minutes.", grant.label.value_or(grant.process), minutes);
    // The list received a copy, so moving the local grant out does not disturb the state returned
    // beside it.
    return Granted{state_, std::move(grant)};
}

FocusGuard::Evaluation FocusGuard::evaluate_sample(ForegroundSample& sample)
{
    const std::int64_t now = sample.observed_at;
    if (std::optional<std::string> key = app_key(sample)) {
        // The first known app sets the trail without counting as a switch. Old switches are
        // dropped before counting, so three within 30 seconds mark the sample as scattered. This
        // happens only on a sample that is itself a switch, not on those that follow in the same
        // app.
        if (tracker_.last_app_key && *tracker_.last_app_key != *key) {
            tracker_.switch_times.push_back(now);
            std::erase_if(tracker_.switch_times, [&](std::int64_t at) { return now - at > switch_window_ms; });
            sample.scattered = tracker_.switch_times.size() >= scattered_switches;
        }
        tracker_.last_app_key = std::move(key);
    }

    // Checked after the trail is updated, so a switch is recorded even while idle. The early
    // return skips scoring and nudging.
    if (sample.idle_seconds >= idle_after_seconds) {
        state_.score = 0;
        state_.lastSignalSummary = "Idle time suppressed the focus guard.";
        return {"Idle time suppressed the focus guard.", {}, std::nullopt, false};
    }

    Evaluation evaluation;
    evaluation.host = host_from_window_title(or_empty(sample.window_title));
    records::prune_expired_grants(state_.grants, now);
    const std::string_view process = or_empty(sample.process_name);
    // A granted or allowed program is not searched for signals, and scattering adds nothing for it
    // either. An allow entry therefore wins over a block entry.
    const bool evaluated =
        !has_active_grant(process, state_.grants, now) && !is_allowed(process, evaluation.host, settings_);
    if (evaluated)
        evaluation.signals = without_repeats(signals_of(sample, evaluation.host, settings_), std::equal_to<>());

    // With a cooldown of 5 minutes, a sample 299,999 ms after the last nudge is still held back
    // and one at 300,000 ms is not.
    const bool cooling_down =
        tracker_.last_nudge_at &&
        now - *tracker_.last_nudge_at < static_cast<std::int64_t>(settings_.cooldownMinutes) * minute_ms;
    double delta = evaluation.signals.empty() ? 0.0 : signal_weight;
    if (sample.scattered && evaluated)
        delta += scattered_weight;
    // Samples with both a signal and scattering add 4.25 each: from 0 the score goes to 4.25, 8.5
    // and then 12.0, where 12.75 is capped. A quiet sample lowers it, but not below 0.
    if (delta != 0.0)
        state_.score = std::min(std::max(state_.score + delta, 0.0), max_score);
    else
        state_.score = std::max(state_.score - (evaluated ? evaluated_decay : allowed_decay), 0.0);

    evaluation.sentence =
        drift_sentence(evaluation.signals, sample.scattered, evaluation.host, state_.score, state_.sessionLabel);
    // The test on delta means a nudge needs drift in this very sample; a score still high from
    // earlier is not enough while it decays. An unanswered nudge also blocks the next one.
    evaluation.should_nudge = state_.nudgeCount < settings_.maxNudgesPerSession && !cooling_down &&
                              !state_.currentNudge && state_.score >= settings_.scoreThreshold && delta > 0;
    return evaluation;
}

std::optional<TickOutcome> FocusGuard::guard_tick(ForegroundSample sample)
{
    std::scoped_lock guard(lock_);
    if (!settings_.enabled || !state_.active || state_.paused)
        return std::nullopt;
    const std::int64_t now = sample.observed_at;
    // Evaluation is skipped altogether during a snooze, so no score has built up when it ends.
    if (state_.snoozeUntil && *state_.snoozeUntil > now) {
        state_.score = 0;
        return std::nullopt;
    }
    Evaluation evaluation = evaluate_sample(sample);
    if (!evaluation.should_nudge)
        return std::nullopt;

    // Raised before the nudge is built, so the first nudge carries number 1.
    state_.nudgeCount += 1;
    tracker_.last_nudge_at = now;
    const std::string label = state_.sessionLabel.value_or(default_label);
    records::FocusNudge nudge{
        .sessionLabel = label,
        .score = state_.score,
        .reasonSummary = evaluation.sentence,
        .matchedWindowTitle = sample.window_title,
        .matchedProcess = sample.process_name,
        .matchedHost = evaluation.host,
        .matchedSignals = evaluation.signals,
        .suggestedActions = {"Back to focus", "5 min break", "Dismiss"},
        .nudgeCount = state_.nudgeCount,
        .nudgeStyle = settings_.nudgeStyle,
        .createdAt = now,
    };
    // Stays until it is answered, the guard is disabled, or a session starts or ends.
    // evaluate_sample gives no further nudge before that.
    state_.currentNudge = nudge;
    state_.lastSignalSummary = evaluation.sentence;

    // Comes after the summary is set, so in hard mode the pause's own text replaces it; the nudge
    // still carries the sentence as its reason.
    if (settings_.interventionMode == records::InterventionMode::hard)
        pause_for_drift(PauseReason::nudge, now);
    // In soft mode the window appears only for the chat style; the other modes show it with any
    // style.
    const bool show_window = settings_.interventionMode != records::InterventionMode::soft ||
                             settings_.nudgeStyle == records::NudgeStyle::chat;

    records::FocusHistoryEntry entry{
        .sessionStartedAt = state_.startedAt.value_or(now),
        .sessionLabel = label,
        .occurredAt = now,
        .score = state_.score,
        .matchedSignals = nudge.matchedSignals,
        .matchedProcess = nudge.matchedProcess,
        .matchedHost = nudge.matchedHost,
        .matchedWindowTitle = nudge.matchedWindowTitle,
        .nudgeCount = state_.nudgeCount,
    };
    // state_ is copied last, so the outcome includes the new nudge and, in hard mode, the pause.
    // The history entry took copies from the nudge, which can now be moved out.
    return TickOutcome{state_, std::move(nudge), std::move(entry), show_window};
}

ShieldDecision FocusGuard::compute_shield_decision(const ForegroundSample& sample) const
{
    const std::int64_t now = sample.observed_at;
    if (!settings_.enabled || !state_.active || state_.paused || state_.shield != records::ShieldLevel::shield)
        return ShieldClear{};
    const std::string_view process = or_empty(sample.process_name);
    // An unnamed process, this program or the desktop shell says nothing about drift, so the
    // answer is ShieldKeep, not the ShieldClear of a program that was judged and passed. Tested
    // before the signals, so a shell process on the block list does not become a target.
    if (text::is_blank(process) || sample.process_id == own_process_id_ || is_system_shell_process(process))
        return ShieldKeep{};
    std::optional<std::string> host = host_from_window_title(or_empty(sample.window_title));
    // Allow entries and grants are looked at before the signals, so they also win over the block
    // list here.
    if (has_active_grant(process, state_.grants, now) || is_allowed(process, host, settings_))
        return ShieldClear{};
    // With the process on the block list as "youtube", the catalogue's "YouTube" and that entry
    // count as one signal here, shown as "YouTube".
    std::vector<std::string> signals =
        without_repeats(signals_of(sample, host, settings_), [](const std::string& a, const std::string& b) {
            return text::ascii_lower(a) == text::ascii_lower(b);
        });
    if (signals.empty())
        return ShieldClear{};
    // A blank display name falls back to the process name in its original case; the `process`
    // field itself is lowered.
    bool has_display_name = sample.display_name && !text::is_blank(*sample.display_name);
    return ShieldTarget{
        .window = sample.window,
        .process = text::ascii_lower(process),
        .label = has_display_name ? *sample.display_name : std::string(process),
        .signals = std::move(signals),
        .sessionLabel = state_.sessionLabel,
        .processId = sample.process_id,
    };
}

ShieldDecision FocusGuard::decide_shield(const ForegroundSample& sample)
{
    std::scoped_lock guard(lock_);
    // Done here because compute_shield_decision is const and cannot change the grants.
    records::prune_expired_grants(state_.grants, sample.observed_at);
    return compute_shield_decision(sample);
}

std::uint64_t FocusGuard::read_poll_interval() const
{
    std::scoped_lock guard(lock_);
    return settings_.pollIntervalSeconds;
}

records::FocusGuardSettings FocusGuard::read_focus_guard_settings() const
{
    std::scoped_lock guard(lock_);
    return settings_;
}

FocusState FocusGuard::snapshot_focus_state() const
{
    // The caller gets a copy taken under the lock, so later samples do not change it while it is
    // being written out.
    std::scoped_lock guard(lock_);
    return state_;
}

}  // namespace focus_guard
