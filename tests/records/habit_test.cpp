/*
 * Checks how habits are read and written, with their schedule, reminder and entries by key.
 * Several defaults are not empty values, so the tests separate an absent key, which takes the
 * default, from an empty or null one, which does not. Most inputs come from a valid base text to
 * which one more key is added, so a failure points at that key.
 */
#include "records/habit.hpp"

#include "record_test_support.hpp"

namespace records {
namespace {

using namespace records::testing;

// Appends one member to a valid habit. The key gets its quotes here, but the value is inserted as
// raw JSON, so a string has to bring its own: "target" and "3" end the text with "target": 3}.
std::string habit_with(std::string_view key, std::string_view value)
{
    return std::string(
               R"({"id": "h1", "title": "Read", "schedule": {"kind": "daily"}, "createdAt": 1, "updatedAt": 1, ")") +
           std::string(key) + "\": " + std::string(value) + "}";
}

TEST(HabitRecordTest, DefaultsThatAreNotEmptyValues)
{
    const auto habit = read_ok<Habit>(
        R"({"id": "h1", "title": "Read", "schedule": {"kind": "daily"}, "createdAt": 1, "updatedAt": 1})");
    EXPECT_EQ(habit,
              (Habit{.id = "h1", .title = "Read", .schedule = {.kind = "daily"}, .createdAt = 1, .updatedAt = 1}));
    EXPECT_EQ(habit.kind, "check");
    EXPECT_EQ(habit.target, 1.0);
    EXPECT_EQ(habit.timeOfDay, "anytime");
    // An empty string is a given value and is kept; "check" only replaces an absent key.
    EXPECT_EQ(read_ok<Habit>(habit_with("kind", R"("")")).kind, "");
    EXPECT_EQ(read_ok<Habit>(habit_with("target", "3")).target, 3.0);
    EXPECT_EQ(read_ok<Habit>(habit_with("reminder", "[]")).reminder, HabitReminder{});
    EXPECT_EQ(read_ok<Habit>(habit_with("reminder", R"([true, "08:00"])")).reminder,
              (HabitReminder{.enabled = true, .time = "08:00"}));
    // The key of an entry and its date are independent: "a" holds an entry with no date, and "b"
    // is not itself a date.
    const auto entries = read_ok<Habit>(habit_with("entries", R"({"a": [], "b": ["2024-01-01", 2]})")).entries;
    EXPECT_EQ(entries.at("a"), HabitEntry{});
    EXPECT_EQ(entries.at("b"), (HabitEntry{.date = "2024-01-01", .value = 2.0}));
}

TEST(HabitRecordTest, KeyTableErrors)
{
    // Adding schedule puts that key in the text twice, and the null that comes later is what gets
    // refused. For arrays, seven elements stop at schedule in position 7. Eight supply it, the
    // next five fields have defaults, and reading stops at createdAt in position 13.
    expect_errors<Habit>({
        {habit_with("kind", "null"), "invalid type: null, expected a string"},
        {habit_with("target", R"("3")"), R"(invalid type: string "3", expected f64)"},
        {R"({"id": "h1", "title": "Read", "createdAt": 1})", "missing field `schedule`"},
        {habit_with("schedule", "null"), "invalid type: null, expected struct HabitSchedule"},
        {habit_with("reminder", R"({"enabled": null})"), "invalid type: null, expected a boolean"},
        {habit_with("entries", "null"), "invalid type: null, expected a map"},
        {R"(["h", "t", "", "check", 1, null, "anytime"])", "invalid length 7, expected struct Habit with 15 elements"},
        {R"(["h", "t", "", "check", 1, null, "anytime", ["daily"]])",
         "invalid length 13, expected struct Habit with 15 elements"},
        {"[]", "invalid length 0, expected struct Habit with 15 elements"},
    });
    EXPECT_EQ(read_error<HabitSchedule>("[]"), "invalid length 0, expected struct HabitSchedule with 3 elements");
    EXPECT_EQ(
        read_ok<Habit>(R"(["h", "t", "", "check", 1, null, "anytime", ["daily"], null, null, null, {}, null, 1, 2])")
            .reminder,
        std::nullopt);
}

TEST(HabitRecordTest, WriterRulesAndRoundTrip)
{
    // The reminder is set but holds only defaults, so it must appear as {"enabled":false} rather
    // than be left out.
    Habit habit{.id = "h", .title = "t", .target = 3, .schedule = {.kind = "daily"}, .reminder = HabitReminder{}};
    EXPECT_EQ(json::write_text(habit),
              R"({"id":"h","title":"t","description":"","kind":"check","target":3.0,"timeOfDay":"anytime",)"
              R"("schedule":{"kind":"daily"},"reminder":{"enabled":false},"entries":{},"createdAt":0,"updatedAt":0})");
    // JSON has no NaN, so it is written as null. A round trip could not check this by equality,
    // since NaN is not equal to itself.
    habit.target = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(json::write_text(habit).find(R"("target":null)"), std::string::npos);
    expect_round_trip(
        Habit{.id = "h",
              .title = "t",
              .description = "d",
              .kind = "count",
              .target = 0.5,
              .unit = "pages",
              .timeOfDay = "morning",
              .schedule = {.kind = "weekly", .weekdays = std::vector<std::int64_t>{1}, .weeklyTarget = 3},
              .reminder = HabitReminder{.enabled = true, .time = "08:00"},
              .icon = "i",
              .accent = "a",
              .entries = {{"2024-01-01",
                           {.date = "2024-01-01", .value = 1, .status = "done", .note = "n", .completedAt = 5}}},
              .archivedAt = 7,
              .createdAt = 1,
              .updatedAt = 2});
}

}  // namespace
}  // namespace records
