/*
 * Value types that carry focus-mode data as JSON: usage totals, settings, command arguments, event
 * payloads and the live session snapshot. Structs describe their keys in a static json_form table,
 * while enums do so through a free json_form function. Requests hold only what the caller
 * supplies, and the matching records add ids, times or sources that must come from elsewhere.
 * FocusState gathers the live side, embedding the current nudge and the granted exceptions. The
 * types enforce no relation between their fields, so the code that fills them has to keep flags,
 * times and counts consistent.
 */
#pragma once
// Focus-mode records: activity per app and per day, roll-up settings, category
// overrides, the session log, shield preflight rows and exception grants.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/form.hpp"

namespace records {

enum class ActivityCategory { focus, neutral, distracting, ignored };
// An enum cannot hold a static member, so its form is a function chosen by the std::type_identity
// argument. Argument-dependent lookup also searches the namespace of the template argument, so the
// function must stay in the same namespace as the enum.
constexpr auto json_form(std::type_identity<ActivityCategory>)
{
    // Only names are passed, so they pair with the enumerators by position: distracting has value
    // 2 and takes the third string. Reordering or inserting on one side alone would write wrong
    // names without a compile error.
    return json::enumeration<ActivityCategory>("focus", "neutral", "distracting", "ignored");
}

enum class CategorySource { builtin, user, ai };
constexpr auto json_form(std::type_identity<CategorySource>)
{
    return json::enumeration<CategorySource>("builtin", "user", "ai");
}

enum class SessionOutcome { completed, abandoned };
constexpr auto json_form(std::type_identity<SessionOutcome>)
{
    return json::enumeration<SessionOutcome>("completed", "abandoned");
}

// One row of usage. The app, category, seconds and unsorted keys are required, whereas displayName
// and host may be missing.
struct AppUsage {
    std::string app{};
    std::optional<std::string> displayName{};
    std::optional<std::string> host{};
    // Neutral is not the first enumerator, so the initializer matters: a zero value would mean
    // focus.
    ActivityCategory category = ActivityCategory::neutral;
    std::uint64_t seconds = 0;
    bool unsorted = false;

    bool operator==(const AppUsage&) const = default;

    static constexpr auto json_form = json::record<AppUsage>(
        "AppUsage", json::required("app", &AppUsage::app), json::optional("displayName", &AppUsage::displayName),
        json::optional("host", &AppUsage::host), json::required("category", &AppUsage::category),
        json::required("seconds", &AppUsage::seconds), json::required("unsorted", &AppUsage::unsorted));
};

// The row carries the goal and the budget beside the totals, so it can be read without the
// FocusRollupSettings in force at the time.
struct DailyActivity {
    std::string date{};
    std::uint64_t totalTrackedSec = 0;
    std::uint64_t sessionSec = 0;
    std::uint64_t earnedFocusSec = 0;
    std::uint64_t distractionSpentSec = 0;
    std::uint64_t goalSec = 0;
    std::uint64_t distractionBudgetSec = 0;
    // Both flags are stored values, not computed from the seconds here. Code that changes a total,
    // the goal or the budget must set them again.
    bool hitGoal = false;
    bool overBudget = false;
    std::vector<AppUsage> byApp{};
    std::int64_t computedAt = 0;

    bool operator==(const DailyActivity&) const = default;

    static constexpr auto json_form = json::record<DailyActivity>(
        "DailyActivity", json::required("date", &DailyActivity::date),
        json::required("totalTrackedSec", &DailyActivity::totalTrackedSec),
        json::required("sessionSec", &DailyActivity::sessionSec),
        json::required("earnedFocusSec", &DailyActivity::earnedFocusSec),
        json::required("distractionSpentSec", &DailyActivity::distractionSpentSec),
        json::required("goalSec", &DailyActivity::goalSec),
        json::required("distractionBudgetSec", &DailyActivity::distractionBudgetSec),
        json::required("hitGoal", &DailyActivity::hitGoal), json::required("overBudget", &DailyActivity::overBudget),
        json::required("byApp", &DailyActivity::byApp), json::required("computedAt", &DailyActivity::computedAt));
};

// Limits are in seconds: 10800 is 3 * 3600, or three hours, and 2700 is 45 * 60, or 45 minutes.
// Each key is defaulted, so settings that lack one keep the value given here.
struct FocusRollupSettings {
    std::uint64_t goalSeconds = 10800;
    std::uint64_t distractionBudgetSeconds = 2700;
    bool trackingEnabled = true;

    bool operator==(const FocusRollupSettings&) const = default;

    static constexpr auto json_form = json::record<FocusRollupSettings>(
        "FocusRollupSettings", json::defaulted("goalSeconds", &FocusRollupSettings::goalSeconds),
        json::defaulted("distractionBudgetSeconds", &FocusRollupSettings::distractionBudgetSeconds),
        json::defaulted("trackingEnabled", &FocusRollupSettings::trackingEnabled));
};

struct CategoryOverride {
    std::string key{};
    ActivityCategory category = ActivityCategory::neutral;
    // A default-constructed override counts as the user's own, although builtin is the enumerator
    // with value 0. Code storing any other kind must set the source itself.
    CategorySource source = CategorySource::user;
    std::int64_t updatedAt = 0;

    bool operator==(const CategoryOverride&) const = default;

    static constexpr auto json_form = json::record<CategoryOverride>(
        "CategoryOverride", json::required("key", &CategoryOverride::key),
        json::required("category", &CategoryOverride::category), json::required("source", &CategoryOverride::source),
        json::required("updatedAt", &CategoryOverride::updatedAt));
};

// The record of a finished session. The planned length is in minutes but the focused time is in
// seconds, so comparing them needs a factor of 60: 25 planned minutes correspond to 1500 seconds.
struct FocusSessionSummary {
    std::string id{};
    std::string intent{};
    std::optional<std::string> taskId{};
    std::int64_t startedAt = 0;
    std::int64_t endedAt = 0;
    std::uint64_t plannedMinutes = 0;
    std::string technique{};
    // Kept apart from the two timestamps, so the focused time need not equal the span between
    // start and end.
    std::uint64_t focusedSeconds = 0;
    SessionOutcome outcome = SessionOutcome::completed;

    bool operator==(const FocusSessionSummary&) const = default;

    static constexpr auto json_form = json::record<FocusSessionSummary>(
        "FocusSessionSummary", json::required("id", &FocusSessionSummary::id),
        json::required("intent", &FocusSessionSummary::intent), json::optional("taskId", &FocusSessionSummary::taskId),
        json::required("startedAt", &FocusSessionSummary::startedAt),
        json::required("endedAt", &FocusSessionSummary::endedAt),
        json::required("plannedMinutes", &FocusSessionSummary::plannedMinutes),
        json::required("technique", &FocusSessionSummary::technique),
        json::required("focusedSeconds", &FocusSessionSummary::focusedSeconds),
        json::required("outcome", &FocusSessionSummary::outcome));
};

// The argument of `focus_log_session`.
struct EndSessionRequest {
    // The request has no id, end time or focused seconds, although FocusSessionSummary requires
    // all three, so a summary made from it must get them elsewhere.
    std::string intent{};
    std::optional<std::string> taskId{};
    std::uint64_t plannedMinutes = 0;
    std::string technique{};
    std::int64_t startedAt = 0;
    // A plain flag here, while the summary holds a SessionOutcome; turning one into the other is
    // left to the code that handles the request.
    bool completed = false;

    bool operator==(const EndSessionRequest&) const = default;

    // The taskId entry carries element_required(), which the same key in FocusSessionSummary and
    // FocusSessionStartRequest does not. Keep that difference in mind when copying an entry
    // between tables.
    static constexpr auto json_form =
        json::record<EndSessionRequest>("EndSessionRequest", json::required("intent", &EndSessionRequest::intent),
                                        json::optional("taskId", &EndSessionRequest::taskId).element_required(),
                                        json::required("plannedMinutes", &EndSessionRequest::plannedMinutes),
                                        json::required("technique", &EndSessionRequest::technique),
                                        json::required("startedAt", &EndSessionRequest::startedAt),
                                        json::required("completed", &EndSessionRequest::completed));
};

// The two optional texts use null_when_absent, so a row lacking a title still has the key, with
// null as its value.
struct ShieldPreflightWindow {
    std::string process{};
    std::optional<std::string> displayName{};
    std::optional<std::string> windowTitle{};

    bool operator==(const ShieldPreflightWindow&) const = default;

    static constexpr auto json_form = json::record<ShieldPreflightWindow>(
        "ShieldPreflightWindow", json::required("process", &ShieldPreflightWindow::process),
        json::optional("displayName", &ShieldPreflightWindow::displayName).null_when_absent(),
        json::optional("windowTitle", &ShieldPreflightWindow::windowTitle).null_when_absent());
};

enum class InterventionMode { soft, medium, hard };
constexpr auto json_form(std::type_identity<InterventionMode>)
{
    return json::enumeration<InterventionMode>("soft", "medium", "hard");
}

enum class NudgeStyle { card, chat };
constexpr auto json_form(std::type_identity<NudgeStyle>) { return json::enumeration<NudgeStyle>("card", "chat"); }

// Off has value 0, but the structs below that hold a ShieldLevel start at nudge, so a
// default-constructed request or state does not mean off.
enum class ShieldLevel { off, nudge, shield };
constexpr auto json_form(std::type_identity<ShieldLevel>)
{
    return json::enumeration<ShieldLevel>("off", "nudge", "shield");
}

enum class FocusNudgeAction { backToFocus, snooze, dismiss };
constexpr auto json_form(std::type_identity<FocusNudgeAction>)
{
    return json::enumeration<FocusNudgeAction>("backToFocus", "snooze", "dismiss");
}

// Each key is defaulted, so a partial settings object is enough: keys it leaves out keep the
// initial values below.
struct FocusGuardSettings {
    bool enabled = true;
    InterventionMode interventionMode = InterventionMode::medium;
    // Mind the mixed units: polling is in seconds and the cooldown in minutes. With the initial
    // values one cooldown spans 8 * 60 / 2 = 240 poll intervals.
    std::uint64_t pollIntervalSeconds = 2;
    double scoreThreshold = 6.0;
    // Starts below scoreThreshold, but nothing in the struct keeps it there when either value is
    // changed.
    double previewThreshold = 3.5;
    std::uint64_t cooldownMinutes = 8;
    std::uint32_t maxNudgesPerSession = 4;
    // FocusState::durationMinutes starts with its own literal 90. The two are not linked, so a
    // change here does not alter the length shown by a default-constructed state.
    std::uint64_t defaultSessionMinutes = 90;
    NudgeStyle nudgeStyle = NudgeStyle::chat;
    // The four lists start empty and are held as given, with no change of case. The struct does
    // not rule out a name being both allowed and blocked; which one wins is up to the code that
    // reads them.
    std::vector<std::string> allowProcesses{};
    std::vector<std::string> allowHosts{};
    std::vector<std::string> blockProcesses{};
    std::vector<std::string> blockHosts{};

    bool operator==(const FocusGuardSettings&) const = default;

    static constexpr auto json_form = json::record<FocusGuardSettings>(
        "FocusGuardSettings", json::defaulted("enabled", &FocusGuardSettings::enabled),
        json::defaulted("interventionMode", &FocusGuardSettings::interventionMode),
        json::defaulted("pollIntervalSeconds", &FocusGuardSettings::pollIntervalSeconds),
        json::defaulted("scoreThreshold", &FocusGuardSettings::scoreThreshold),
        json::defaulted("previewThreshold", &FocusGuardSettings::previewThreshold),
        json::defaulted("cooldownMinutes", &FocusGuardSettings::cooldownMinutes),
        json::defaulted("maxNudgesPerSession", &FocusGuardSettings::maxNudgesPerSession),
        json::defaulted("defaultSessionMinutes", &FocusGuardSettings::defaultSessionMinutes),
        json::defaulted("nudgeStyle", &FocusGuardSettings::nudgeStyle),
        json::defaulted("allowProcesses", &FocusGuardSettings::allowProcesses),
        json::defaulted("allowHosts", &FocusGuardSettings::allowHosts),
        json::defaulted("blockProcesses", &FocusGuardSettings::blockProcesses),
        json::defaulted("blockHosts", &FocusGuardSettings::blockHosts));
};

// The argument of `focus_start_session`.
struct FocusSessionStartRequest {
    std::string sessionLabel{};
    // Left empty when the caller names no length, which stays distinct from an explicit 0.
    std::optional<std::uint64_t> durationMinutes{};
    std::optional<std::string> taskId{};
    // A request without this key asks for nudge, not off; a caller who wants no shield must say
    // so.
    ShieldLevel shield = ShieldLevel::nudge;

    bool operator==(const FocusSessionStartRequest&) const = default;

    static constexpr auto json_form = json::record<FocusSessionStartRequest>(
        "FocusSessionStartRequest", json::required("sessionLabel", &FocusSessionStartRequest::sessionLabel),
        json::optional("durationMinutes", &FocusSessionStartRequest::durationMinutes),
        json::optional("taskId", &FocusSessionStartRequest::taskId),
        json::defaulted("shield", &FocusSessionStartRequest::shield));
};

// The argument of `focus_acknowledge_nudge`.
struct FocusNudgeAcknowledgeRequest {
    // The action is a required key, so this initial value serves only objects built in code, not a
    // request that leaves the action out.
    FocusNudgeAction action = FocusNudgeAction::backToFocus;
    // Not tied to the action: the form accepts a snooze without minutes, and minutes beside
    // another action.
    std::optional<std::uint64_t> snoozeMinutes{};

    bool operator==(const FocusNudgeAcknowledgeRequest&) const = default;

    static constexpr auto json_form = json::record<FocusNudgeAcknowledgeRequest>(
        "FocusNudgeAcknowledgeRequest", json::required("action", &FocusNudgeAcknowledgeRequest::action),
        json::optional("snoozeMinutes", &FocusNudgeAcknowledgeRequest::snoozeMinutes));
};

// The argument of `focus_shield_grant`.
struct FocusShieldGrantRequest {
    // Unlike FocusShieldGrant::process, this name carries no promise about case, so it must be
    // lowered before it goes into a grant.
    std::string process{};
    std::optional<std::string> label{};
    // Defaulted here but required in FocusShieldGrant: a request may leave the reason out, and the
    // grant then still needs a string, even an empty one.
    std::string reason{};
    std::optional<std::uint64_t> minutes{};

    bool operator==(const FocusShieldGrantRequest&) const = default;

    static constexpr auto json_form = json::record<FocusShieldGrantRequest>(
        "FocusShieldGrantRequest", json::required("process", &FocusShieldGrantRequest::process),
        json::optional("label", &FocusShieldGrantRequest::label),
        json::defaulted("reason", &FocusShieldGrantRequest::reason),
        json::optional("minutes", &FocusShieldGrantRequest::minutes));
};

// An exception the focus guard grants one process until `expiresAt`; held in
// memory by the running session and shown in its state.
struct FocusShieldGrant {
    std::string process{};  // ASCII lower case
    std::optional<std::string> label{};
    std::string reason{};
    // The request gives a length in minutes, while the grant keeps two absolute times. An expired
    // grant differs from a live one only in how expiresAt compares with the clock, so readers have
    // to make that comparison.
    std::int64_t grantedAt = 0;
    std::int64_t expiresAt = 0;

    bool operator==(const FocusShieldGrant&) const = default;

    static constexpr auto json_form = json::record<FocusShieldGrant>(
        "FocusShieldGrant", json::required("process", &FocusShieldGrant::process),
        json::optional("label", &FocusShieldGrant::label).null_when_absent(),
        json::required("reason", &FocusShieldGrant::reason), json::required("grantedAt", &FocusShieldGrant::grantedAt),
        json::required("expiresAt", &FocusShieldGrant::expiresAt));
};

enum class PauseReason { manual, nudge };
constexpr auto json_form(std::type_identity<PauseReason>) { return json::enumeration<PauseReason>("manual", "nudge"); }

// The nudge waiting for an answer; also the payload of `zintra://focus-guard-nudge`.
struct FocusNudge {
    // The nudge holds its own copy of the session label, score and style, so a receiver can show
    // it without the session state or the settings.
    std::string sessionLabel{};
    double score = 0.0;
    std::string reasonSummary{};
    // Each of the three match fields may be empty independently; they are then sent as null, so
    // the payload keeps the same keys.
    std::optional<std::string> matchedWindowTitle{};
    std::optional<std::string> matchedProcess{};
    std::optional<std::string> matchedHost{};
    std::vector<std::string> matchedSignals{};
    std::vector<std::string> suggestedActions{};
    std::uint32_t nudgeCount = 0;
    NudgeStyle nudgeStyle = NudgeStyle::chat;
    std::int64_t createdAt = 0;

    bool operator==(const FocusNudge&) const = default;

    static constexpr auto json_form = json::record<FocusNudge>(
        "FocusNudge", json::required("sessionLabel", &FocusNudge::sessionLabel),
        json::required("score", &FocusNudge::score), json::required("reasonSummary", &FocusNudge::reasonSummary),
        json::optional("matchedWindowTitle", &FocusNudge::matchedWindowTitle).null_when_absent(),
        json::optional("matchedProcess", &FocusNudge::matchedProcess).null_when_absent(),
        json::optional("matchedHost", &FocusNudge::matchedHost).null_when_absent(),
        json::required("matchedSignals", &FocusNudge::matchedSignals),
        json::required("suggestedActions", &FocusNudge::suggestedActions),
        json::required("nudgeCount", &FocusNudge::nudgeCount), json::required("nudgeStyle", &FocusNudge::nudgeStyle),
        json::required("createdAt", &FocusNudge::createdAt));
};

// One line of nudge history, stored in `focusSessions` under
// "{sessionStartedAt}:{occurredAt}:{nudgeCount}".
struct FocusHistoryEntry {
    // With a start of 1000, an occurrence at 2500 and a count of 2, the storage key is
    // "1000:2500:2". The count keeps two nudges of one session apart even when their times are
    // equal.
    std::int64_t sessionStartedAt = 0;
    std::string sessionLabel{};
    std::int64_t occurredAt = 0;
    double score = 0.0;
    // The entry keeps what matched but not the nudge's reason summary, suggested actions or style,
    // so the full nudge cannot be rebuilt from history.
    std::vector<std::string> matchedSignals{};
    std::optional<std::string> matchedProcess{};
    std::optional<std::string> matchedHost{};
    std::optional<std::string> matchedWindowTitle{};
    std::uint32_t nudgeCount = 0;

    bool operator==(const FocusHistoryEntry&) const = default;

    static constexpr auto json_form = json::record<FocusHistoryEntry>(
        "FocusHistoryEntry", json::required("sessionStartedAt", &FocusHistoryEntry::sessionStartedAt),
        json::required("sessionLabel", &FocusHistoryEntry::sessionLabel),
        json::required("occurredAt", &FocusHistoryEntry::occurredAt),
        json::required("score", &FocusHistoryEntry::score),
        json::required("matchedSignals", &FocusHistoryEntry::matchedSignals),
        json::optional("matchedProcess", &FocusHistoryEntry::matchedProcess).null_when_absent().element_required(),
        json::optional("matchedHost", &FocusHistoryEntry::matchedHost).null_when_absent().element_required(),
        json::optional("matchedWindowTitle", &FocusHistoryEntry::matchedWindowTitle)
            .null_when_absent()
            .element_required(),
        json::required("nudgeCount", &FocusHistoryEntry::nudgeCount));
};

// The focus session snapshot: the reply of the session commands and the
// payload of `zintra://focus-state-changed`. Every key is always written.
struct FocusState {
    // The flags stand beside optional fields that describe the same situation, such as startedAt,
    // pausedAt and pauseReason. The type does not tie them together, so each change of session
    // state has to update them as a group.
    bool active = false;
    bool paused = false;
    std::optional<std::string> sessionLabel{};
    std::optional<std::string> taskId{};
    std::optional<std::int64_t> startedAt{};
    // Not optional, so a default-constructed inactive state still reports 90 minutes. Check active
    // before reading it as the length of a running session.
    std::uint64_t durationMinutes = 90;
    std::optional<std::int64_t> snoozeUntil{};
    std::uint32_t nudgeCount = 0;
    std::optional<std::int64_t> lastAcknowledgedAt{};
    double score = 0.0;
    std::optional<std::string> lastSignalSummary{};
    // The embedded nudge has its own score and nudgeCount, separate from those of the state;
    // updating one copy leaves the other as it was.
    std::optional<FocusNudge> currentNudge{};
    std::optional<std::int64_t> pausedAt{};
    // Milliseconds, unlike durationMinutes: the initial 90 minutes equal 5,400,000 ms, so convert
    // before subtracting one from the other.
    std::uint64_t accumulatedPauseMs = 0;
    std::optional<PauseReason> pauseReason{};
    ShieldLevel shield = ShieldLevel::nudge;
    std::vector<FocusShieldGrant> grants{};

    bool operator==(const FocusState&) const = default;

    // Each optional member is marked null_when_absent, which is what keeps its key in the output.
    // A new optional member needs the same mark, or the snapshot no longer has a fixed set of
    // keys.
    static constexpr auto json_form = json::record<FocusState>(
        "FocusState", json::required("active", &FocusState::active), json::required("paused", &FocusState::paused),
        json::optional("sessionLabel", &FocusState::sessionLabel).null_when_absent(),
        json::optional("taskId", &FocusState::taskId).null_when_absent(),
        json::optional("startedAt", &FocusState::startedAt).null_when_absent(),
        json::required("durationMinutes", &FocusState::durationMinutes),
        json::optional("snoozeUntil", &FocusState::snoozeUntil).null_when_absent(),
        json::required("nudgeCount", &FocusState::nudgeCount),
        json::optional("lastAcknowledgedAt", &FocusState::lastAcknowledgedAt).null_when_absent(),
        json::required("score", &FocusState::score),
        json::optional("lastSignalSummary", &FocusState::lastSignalSummary).null_when_absent(),
        json::optional("currentNudge", &FocusState::currentNudge).null_when_absent(),
        json::optional("pausedAt", &FocusState::pausedAt).null_when_absent(),
        json::required("accumulatedPauseMs", &FocusState::accumulatedPauseMs),
        json::optional("pauseReason", &FocusState::pauseReason).null_when_absent(),
        json::required("shield", &FocusState::shield), json::required("grants", &FocusState::grants));
};

// What the shield overlays are told of the current target; the payload of
// `zintra://focus-shield-engaged`. Written only.
struct ShieldEngagement {
    std::string process{};
    // A required string here, while the label of a grant is optional, so whoever fills this
    // payload must supply a text even when no label was given.
    std::string label{};
    std::optional<std::string> sessionLabel{};
    std::vector<std::string> signals{};
    bool unshieldable = false;
    std::optional<std::string> cardWindow{};
    std::int64_t engagedAt = 0;

    bool operator==(const ShieldEngagement&) const = default;

    static constexpr auto json_form = json::record<ShieldEngagement>(
        "ShieldEngagement", json::required("process", &ShieldEngagement::process),
        json::required("label", &ShieldEngagement::label),
        json::optional("sessionLabel", &ShieldEngagement::sessionLabel).null_when_absent(),
        json::required("signals", &ShieldEngagement::signals),
        json::required("unshieldable", &ShieldEngagement::unshieldable),
        json::optional("cardWindow", &ShieldEngagement::cardWindow).null_when_absent(),
        json::required("engagedAt", &ShieldEngagement::engagedAt));
};

// The argument of `focus_set_category`.
struct SetCategoryRequest {
    // Carries neither source nor time, though CategoryOverride requires both; code that turns this
    // request into an override has to add them.
    std::string key{};
    ActivityCategory category = ActivityCategory::neutral;

    bool operator==(const SetCategoryRequest&) const = default;

    static constexpr auto json_form =
        json::record<SetCategoryRequest>("SetCategoryRequest", json::required("key", &SetCategoryRequest::key),
                                         json::required("category", &SetCategoryRequest::category));
};

}  // namespace records
