/*
 * Checks the JSON form of the focus records: app usage and daily activity, settings, sessions,
 * command payloads and the live state. Enum values are matched by exact lower-case name, and
 * unsigned fields refuse negative numbers. The records differ in what they require: settings fill
 * every absent key with a default, while others refuse the text at the first missing required key.
 * They also differ in writing, since some leave unset optionals out and others write them as null,
 * and the expected texts fix which does what.
 */
#include "records/focus.hpp"

#include "record_test_support.hpp"

namespace records {
namespace {

using namespace records::testing;

TEST(FocusRecordTest, ActivityRecordsReadKnownCategoriesOnlyAndRoundTrip)
{
    // Null for displayName and host must read the same as leaving them unset, as in the expected
    // value.
    EXPECT_EQ(
        read_ok<AppUsage>(
            R"({"app": "Editor.EXE", "displayName": null, "host": null, "category": "focus", "seconds": 5, "unsorted": false})"),
        (AppUsage{.app = "Editor.EXE", .category = ActivityCategory::focus, .seconds = 5}));
    // Here unset optionals are left out of the text, unlike in ShieldPreflightWindow and the
    // snapshots further down.
    EXPECT_EQ(json::write_text(AppUsage{.app = "a"}),
              R"({"app":"a","category":"neutral","seconds":0,"unsorted":false})");
    // The second row names a known variant in object form, so the name passes and the refusal is
    // about its content: such a variant carries no data, and 1 is not null.
    expect_errors<AppUsage>({
        {R"({"app": "a", "category": "Focus", "seconds": 5, "unsorted": false})",
         "unknown variant `Focus`, expected one of `focus`, `neutral`, `distracting`, `ignored`"},
        {R"({"app": "a", "category": {"distracting": 1}, "seconds": 5, "unsorted": false})",
         "invalid type: integer `1`, expected unit"},
        {R"({"app": "a", "category": "focus", "seconds": -1, "unsorted": false})",
         "invalid value: integer `-1`, expected u64"},
    });
    // The accepted counterpart of the refused object form: the variant name as key with null as
    // its content.
    EXPECT_EQ(read_ok<AppUsage>(R"({"app": "a", "category": {"distracting": null}, "seconds": 5, "unsorted": true})")
                  .category,
              ActivityCategory::distracting);
    // All other keys are present, so the message can only come from computedAt, which has no
    // default when read.
    EXPECT_EQ(
        read_error<DailyActivity>(
            R"({"date": "d", "totalTrackedSec": 0, "sessionSec": 0, "earnedFocusSec": 0, "distractionSpentSec": 0, "goalSec": 0, "distractionBudgetSec": 0, "hitGoal": false, "overBudget": false, "byApp": []})"),
        "missing field `computedAt`");
    // Values are given by position and the counts are all different, so two exchanged number
    // fields would show. The entry "b" adds an app with its optionals unset beside one that has
    // them filled.
    expect_round_trip(DailyActivity{
        "2024-01-01", 1, 2, 3, 4, 5, 6, true, true, {{"a", "A", "h", ActivityCategory::ignored, 7, true}, {"b"}}, 9});
}

TEST(FocusRecordTest, SettingsOverridesAndSessions)
{
    EXPECT_EQ(read_ok<FocusRollupSettings>("{}"), FocusRollupSettings{});
    // A short array fills from the front and leaves the rest at their defaults, which only works
    // because no field here is required.
    EXPECT_EQ(read_ok<FocusRollupSettings>("[3600]"), (FocusRollupSettings{.goalSeconds = 3600}));
    // The default goal is three hours: 3 * 3600 = 10800 seconds.
    EXPECT_EQ(FocusRollupSettings{}.goalSeconds, 10800u);
    expect_errors<FocusRollupSettings>({
        {R"({"goalSeconds": null})", "invalid type: null, expected u64"},
        {R"({"goalSeconds": -1})", "invalid value: integer `-1`, expected u64"},
        {"[1, 2, true, 4]", "invalid length 4, expected fewer elements in array"},
    });
    EXPECT_EQ(read_ok<CategoryOverride>(R"({"key": "k", "category": "focus", "source": "ai", "updatedAt": 1})").source,
              CategorySource::ai);
    // The third member is optional and may be missing without error, so startedAt is the first key
    // that stops the read.
    EXPECT_EQ(read_error<FocusSessionSummary>(R"({"id": "i", "intent": "x"})"), "missing field `startedAt`");
    // The second element is optional, yet the array form may not stop before it. An absent value
    // has to be given as null, as the next check does.
    EXPECT_EQ(read_error<EndSessionRequest>(R"(["intent"])"),
              "invalid length 1, expected struct EndSessionRequest with 6 elements");
    EXPECT_EQ(read_ok<EndSessionRequest>(R"(["i", null, 25, "pomodoro", 1, true])"),
              (EndSessionRequest{"i", std::nullopt, 25, "pomodoro", 1, true}));
    EXPECT_EQ(json::write_text(ShieldPreflightWindow{"p"}), R"({"process":"p","displayName":null,"windowTitle":null})");
    // Zero has to survive as a goal of its own and not turn into the default of 10800.
    expect_round_trip(FocusRollupSettings{0, 1, false});
    expect_round_trip(CategoryOverride{"k", ActivityCategory::distracting, CategorySource::builtin, 3});
    expect_round_trip(FocusSessionSummary{"i", "write", "t", 1, 2, 25, "pomodoro", 1500, SessionOutcome::abandoned});
    expect_round_trip(FocusSessionSummary{"i", "write", std::nullopt, 1, 2, 0, "", 0, SessionOutcome::completed});
    expect_round_trip(ShieldPreflightWindow{"p", "P", "title"});
}

TEST(FocusRecordTest, GuardSettingsAndCommandPayloads)
{
    // The key focusRollup is not part of these settings and is skipped, even with a value of the
    // wrong shape for a settings record.
    EXPECT_EQ(read_ok<FocusGuardSettings>(R"({"nudgeStyle": "card", "focusRollup": 1})"),
              (FocusGuardSettings{.nudgeStyle = NudgeStyle::card}));
    // The wording depends on the number of variants: two are joined with "or", three are listed
    // after "one of". 4294967296 is 2^32, one more than a u32 can hold.
    expect_errors<FocusGuardSettings>({
        {R"({"nudgeStyle": "Card"})", "unknown variant `Card`, expected `card` or `chat`"},
        {R"({"interventionMode": "x"})", "unknown variant `x`, expected one of `soft`, `medium`, `hard`"},
        {R"({"maxNudgesPerSession": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
    });
    // The four lists at the end have the same type, so each gets a different string to reveal a
    // mix-up.
    expect_round_trip(FocusGuardSettings{false,
                                         InterventionMode::hard,
                                         10,
                                         3.0,
                                         0.5,
                                         60,
                                         12,
                                         240,
                                         NudgeStyle::card,
                                         {"code"},
                                         {"docs.example.com"},
                                         {"game"},
                                         {"news.example.com"}});

    EXPECT_EQ(read_ok<FocusSessionStartRequest>(R"({"sessionLabel": "Write", "durationMinutes": null})"),
              (FocusSessionStartRequest{.sessionLabel = "Write"}));
    EXPECT_EQ(read_error<FocusSessionStartRequest>(R"({"sessionLabel": null})"),
              "invalid type: null, expected a string");
    EXPECT_EQ(read_error<FocusSessionStartRequest>(R"({"sessionLabel": "x", "shield": "full"})"),
              "unknown variant `full`, expected one of `off`, `nudge`, `shield`");
    EXPECT_EQ(read_ok<FocusNudgeAcknowledgeRequest>(R"(["snooze", 10])"),
              (FocusNudgeAcknowledgeRequest{FocusNudgeAction::snooze, 10}));
    EXPECT_EQ(read_error<FocusNudgeAcknowledgeRequest>("{}"), "missing field `action`");
    EXPECT_EQ(read_ok<FocusShieldGrantRequest>(R"(["game.exe"])"), (FocusShieldGrantRequest{.process = "game.exe"}));
    // Null is allowed for the label in second place but not for reason, which is a plain string
    // with a default. The last row gives five elements for four fields.
    expect_errors<FocusShieldGrantRequest>({
        {"[]", "invalid length 0, expected struct FocusShieldGrantRequest with 4 elements"},
        {R"({"process": "p", "reason": null})", "invalid type: null, expected a string"},
        {R"({"process": "p", "minutes": -1})", "invalid value: integer `-1`, expected u64"},
        {R"({"process": "p", "minutes": 1.5})", "invalid type: floating point `1.5`, expected u64"},
        {R"(["p", null, "", 5, 6])", "invalid length 5, expected fewer elements in array"},
    });
    EXPECT_EQ(json::write_text(FocusShieldGrant{.process = "p", .reason = "r", .grantedAt = 1, .expiresAt = 2}),
              R"({"process":"p","label":null,"reason":"r","grantedAt":1,"expiresAt":2})");
    EXPECT_EQ(read_error<SetCategoryRequest>(R"({"key": "k", "category": "Focus"})"),
              "unknown variant `Focus`, expected one of `focus`, `neutral`, `distracting`, `ignored`");
}

TEST(FocusRecordTest, SnapshotsWriteEveryKey)
{
    // A default state writes every key, with null for unset values and [] for no grants, so
    // whoever reads a snapshot can count on the full set of keys. The default length is 90 minutes
    // and the default shield is nudge.
    EXPECT_EQ(
        json::write_text(FocusState{}),
        R"({"active":false,"paused":false,"sessionLabel":null,"taskId":null,"startedAt":null,"durationMinutes":90,)"
        R"("snoozeUntil":null,"nudgeCount":0,"lastAcknowledgedAt":null,"score":0.0,"lastSignalSummary":null,)"
        R"("currentNudge":null,"pausedAt":null,"accumulatedPauseMs":0,"pauseReason":null,"shield":"nudge","grants":[]})");
    EXPECT_EQ(
        json::write_text(ShieldEngagement{.process = "p", .label = "P"}),
        R"({"process":"p","label":"P","sessionLabel":null,"signals":[],"unshieldable":false,"cardWindow":null,"engagedAt":0})");
    // Fills the optional parts that the default state above leaves null, so their nested records
    // are read back too.
    FocusState state{.active = true,
                     .sessionLabel = "Write",
                     .startedAt = 1,
                     .score = 7.5,
                     .pausedAt = 3,
                     .pauseReason = PauseReason::nudge,
                     .shield = ShieldLevel::shield};
    state.currentNudge = FocusNudge{"Write",    7.5,
                                    "drifting", "Feed",
                                    "browser",  "news.example.com",
                                    {"news"},   {"Back to focus", "5 min break", "Dismiss"},
                                    1,          NudgeStyle::card,
                                    2};
    // The order is process, label, reason, grantedAt, expiresAt. The unset label checks that a
    // null inside a nested list comes back as unset.
    state.grants = {{"game", std::nullopt, "break", 1, 2}};
    expect_round_trip(state);
}

}  // namespace
}  // namespace records
