/*
 * Fixes the JSON form of tasks with their nested recurrence, reminders and dated blocks, and of
 * the smaller task overlay. Reading is lenient in chosen places, such as unknown enum words, and
 * strict elsewhere, and the tests mark where that border runs. Most cases add one key to a minimal
 * task, so an outcome can be traced to that key. Some keys are still read but no longer written,
 * which is why reading and writing are tested separately as well as in a round trip.
 */
#include "records/task.hpp"

#include "record_test_support.hpp"

namespace records {
namespace {

using namespace records::testing;

constexpr std::string_view kMinimalTask = R"({"id": "t1", "title": "Call", "createdAt": 1, "updatedAt": 2})";

// Appends one key to the minimal task. The value is pasted in as raw JSON, so a string has to
// bring its own quotes: passing "null" gives null, and R"("null")" would give a word. The opening
// quote of the key is the last character of the first literal, and the closing one starts the
// second.
std::string task_with(std::string_view key, std::string_view value)
{
    return std::string(R"({"id": "t1", "title": "Call", "createdAt": 1, "updatedAt": 2, ")") + std::string(key) +
           "\": " + std::string(value) + "}";
}

TEST(TaskRecordTest, AMinimalObjectTakesEveryDefault)
{
    const auto task = read_ok<Task>(kMinimalTask);
    EXPECT_EQ(task, (Task{.id = "t1", .title = "Call", .createdAt = 1, .updatedAt = 2}));
    EXPECT_EQ(task.status, TaskStatus::todo);
    EXPECT_EQ(task.energyLevel, EnergyLevel::medium);
    // Status and energy level are written even at their defaults, while unset optional fields
    // leave no key.
    EXPECT_EQ(json::write_text(task),
              R"({"id":"t1","title":"Call","description":"","status":"todo","energyLevel":"medium",)"
              R"("createdAt":1,"updatedAt":2,"tags":[]})");
}

TEST(TaskRecordTest, LenientEnumsFallBackToTheirDefaults)
{
    const auto status = [](std::string_view value) { return read_ok<Task>(task_with("status", value)).status; };
    // Words are matched exactly, so a different case counts as unknown and gives the default
    // instead of an error.
    EXPECT_EQ(status(R"("Done")"), TaskStatus::todo);
    EXPECT_EQ(status(R"("DONE")"), TaskStatus::todo);
    EXPECT_EQ(status(R"("")"), TaskStatus::todo);
    EXPECT_EQ(status("null"), TaskStatus::todo);
    EXPECT_EQ(status(R"("in_progress")"), TaskStatus::in_progress);
    EXPECT_EQ(read_ok<Task>(task_with("energyLevel", R"("urgent")")).energyLevel, EnergyLevel::medium);
    EXPECT_EQ(read_ok<Task>(task_with("energyLevel", R"("low")")).energyLevel, EnergyLevel::low);
    // This field is optional, so an unknown word leaves it empty rather than picking one of the
    // enum's values.
    EXPECT_EQ(read_ok<Task>(task_with("scheduleFlexibility", R"("rigid")")).scheduleFlexibility, std::nullopt);
    EXPECT_EQ(read_ok<Task>(task_with("scheduleFlexibility", R"("fixed")")).scheduleFlexibility,
              ScheduleFlexibility::fixed);
    // The fallback for a frequency is weekly, so a misspelt "Daily" changes how often the task
    // recurs without raising an error.
    EXPECT_EQ(read_ok<Task>(task_with("recurrence", R"({"frequency": "Daily"})")).recurrence->frequency,
              RecurrenceFrequency::weekly);
    // Leniency covers strings and null; a value of another type still fails.
    expect_errors<Task>({
        {task_with("status", "2"), "invalid type: integer `2`, expected a string"},
        {task_with("status", R"({"done": null})"), "invalid type: map, expected a string"},
    });
}

TEST(TaskRecordTest, ValuesThatBreakTheKeyTableFail)
{
    // Null is refused by fields that have a plain default instead of being optional: such a key
    // must be left out or hold a proper value. In the last row "Id" is skipped as an unknown key,
    // which leaves id missing.
    expect_errors<Task>({
        {task_with("description", "null"), "invalid type: null, expected a string"},
        {task_with("tags", "null"), "invalid type: null, expected a sequence"},
        {task_with("scheduledBlocksByDate", "null"), "invalid type: null, expected a map"},
        {task_with("recurrence", R"("weekly")"), R"(invalid type: string "weekly", expected struct TaskRecurrence)"},
        {task_with("recurrence", R"({"interval": null})"), "invalid type: null, expected i64"},
        {task_with("reminders", "3"), "invalid type: integer `3`, expected struct TaskReminders"},
        {task_with("estimatedMinutes", "1.5"), "invalid type: floating point `1.5`, expected i64"},
        {R"({"id": "t1", "createdAt": 1})", "missing field `title`"},
        {R"({"Id": "t1", "title": "x", "createdAt": 1, "updatedAt": 1})", "missing field `id`"},
    });
    // Numbers are checked for type, not for range, so a negative estimate is kept.
    EXPECT_EQ(read_ok<Task>(task_with("estimatedMinutes", "-5")).estimatedMinutes, -5);
    // An unknown key is ignored, so the result equals the minimal task.
    EXPECT_EQ(read_ok<Task>(task_with("due_date", R"("2024-01-01")")), read_ok<Task>(kMinimalTask));
}

TEST(TaskRecordTest, NestedRecordsTakeTheirDefaultsInBothForms)
{
    const TaskRecurrence defaults{};
    // No field of a recurrence is required, so an empty array is as good as an empty object. An
    // empty array for a whole task fails, as shown further down.
    EXPECT_EQ(read_ok<Task>(task_with("recurrence", "{}")).recurrence, defaults);
    EXPECT_EQ(read_ok<Task>(task_with("recurrence", "[]")).recurrence, defaults);
    EXPECT_EQ(defaults.interval, 1);
    EXPECT_EQ(defaults.targetCount, 1);
    // The array form follows declaration order: the inner list is leadMinutes, 30 is
    // escalateEveryMinutes, and the style that is missing at the end stays empty.
    EXPECT_EQ(read_ok<Task>(task_with("reminders", "[[10, 5], 30]")).reminders,
              (TaskReminders{.leadMinutes = std::vector<std::int64_t>{10, 5}, .escalateEveryMinutes = 30}));
    EXPECT_EQ(read_ok<Task>(task_with("reminders", "[null, null, null]")).reminders, TaskReminders{});
    EXPECT_EQ(read_ok<LegacyTaskScheduledBlock>(R"(["2024-01-01"])"), (LegacyTaskScheduledBlock{.date = "2024-01-01"}));
    // The date has no default and takes no null, though a start time may be missing.
    EXPECT_EQ(read_error<LegacyTaskScheduledBlock>("[null, null]"), "invalid type: null, expected a string");
    const auto blocks =
        read_ok<Task>(task_with("scheduledBlocksByDate",
                                R"({"d1": {"date": "d1", "startTime": "09:00"}, "d2": ["d2", "10:00"]})"))
            .scheduledBlocksByDate;
    // Values of one map may mix the object and array forms; "d2" came from an array.
    EXPECT_EQ(blocks.at("d2"), (LegacyTaskScheduledBlock{.date = "d2", .startTime = "10:00"}));
    EXPECT_EQ(read_error<Task>(task_with("scheduledBlocksByDate", R"({"d": "x"})")),
              R"(invalid type: string "x", expected struct LegacyTaskScheduledBlock)");
}

TEST(TaskRecordTest, TheArrayFormMustReachUpdatedAt)
{
    // The createdAt and updatedAt values sit at indexes 13 and 14, so fifteen elements is the
    // shortest array that reads. The nulls stand for absent values, and for status and energy
    // level they give the default.
    const std::string fifteen =
        R"(["t1", "Call", "", null, null, null, null, null, null, null, null, null, null, 1, 2])";
    EXPECT_EQ(read_ok<Task>(fifteen), read_ok<Task>(kMinimalTask));
    // A lone id stops at index 1 because title is required. With title present, the fields up to
    // index 12 fall back to defaults and reading stops at createdAt, hence 13. The long row has 25
    // elements for 24 fields, so the surplus 7 at the end is refused.
    expect_errors<Task>({
        {"[]", "invalid length 0, expected struct Task with 24 elements"},
        {R"(["t1"])", "invalid length 1, expected struct Task with 24 elements"},
        {R"(["t1", "Call"])", "invalid length 13, expected struct Task with 24 elements"},
        {R"(["t1", "Call", "", null, null, null, null, null, null, null, null, null, null, 1])",
         "invalid length 14, expected struct Task with 24 elements"},
        {R"(["t1", "Call", "", null, null, null, null, null, null, null, null, null, null, 1, 2, [], null, null,)"
         R"( null, null, null, null, null, {}, 7])",
         "invalid length 25, expected fewer elements in array"},
        {"null", "invalid type: null, expected struct Task"},
    });
    // Column 16 is the closing quote of the second key, so the repeat is reported before the
    // missing title.
    EXPECT_EQ(json::read_text<Task>(R"({"id": "a", "id": "b"})").error(), "duplicate field `id` at line 1 column 16");
}

TEST(TaskRecordTest, TheWriterLeavesOutAbsentValuesAndTheLegacyKeys)
{
    // This flag is optional, so false is a set value and is written, unlike a note's pinned flag.
    Task task{.id = "t1", .title = "Call", .autoCompleteOnEnd = false, .createdAt = 1, .updatedAt = 2};
    // A reminders record that is present but empty is written with three nulls, which keeps it
    // distinct from having no reminders.
    task.reminders = TaskReminders{};
    // An empty weekday list is written as [], while the unset members of the recurrence are left
    // out.
    task.recurrence = TaskRecurrence{.weekdays = std::vector<std::int64_t>{}, .targetCount = 0};
    // Both this field and the block map set next are read from input but not written, so neither
    // may show up in the expected text.
    task.priority = "high";
    task.scheduledBlocksByDate["d"] = {};
    EXPECT_EQ(json::write_text(task),
              R"({"id":"t1","title":"Call","description":"","status":"todo","energyLevel":"medium",)"
              R"("recurrence":{"frequency":"weekly","interval":1,"weekdays":[],"targetCount":0},)"
              R"("reminders":{"leadMinutes":null,"escalateEveryMinutes":null,"style":null},)"
              R"("autoCompleteOnEnd":false,"createdAt":1,"updatedAt":2,"tags":[]})");
    // The value form is built separately from the text and has to leave out the same keys.
    const auto value = json::to_value(task);
    EXPECT_FALSE(value.contains("categoryId"));
    EXPECT_FALSE(value.contains("priority"));
    EXPECT_EQ(value["status"], "todo");
}

TEST(TaskRecordTest, EveryWrittenFieldSurvivesARoundTrip)
{
    // Leaves out priority and scheduledBlocksByDate, since the writer drops them and the
    // comparison would fail. The values sit at the edges: both ends of the 64-bit range, an empty
    // but present lead list, a title that needs escaping, and tags with an empty and a repeated
    // entry that must not be cleaned up.
    expect_round_trip(Task{
        .id = "t1",
        .title = "Call \"Ann\"\n",
        .description = "d",
        .status = TaskStatus::in_progress,
        .categoryId = "c",
        .parentId = "p",
        .energyLevel = EnergyLevel::high,
        .estimatedMinutes = -5,
        .scheduledStart = "2024-01-01T09:00",
        .scheduleFlexibility = ScheduleFlexibility::flexible,
        .recurrence = TaskRecurrence{.frequency = RecurrenceFrequency::monthly,
                                     .interval = 2,
                                     .weekdays = std::vector<std::int64_t>{1, 3},
                                     .monthDay = 15,
                                     .targetCount = 3,
                                     .completions = {{"2024-01-01", 7}},
                                     .until = "2025-01-01",
                                     .excludedDates = {"2024-02-01"}},
        .reminders =
            TaskReminders{.leadMinutes = std::vector<std::int64_t>{}, .escalateEveryMinutes = 5, .style = "alarm"},
        .autoCompleteOnEnd = true,
        .createdAt = INT64_MIN,
        .updatedAt = INT64_MAX,
        .tags = {"", "a", "a"},
        .ownerId = "u",
        .share = json::Value{{"b", 1}, {"a", {1, 2}}},
        .sharedWith = json::Value::array(),
    });
}

TEST(TaskOverlayRecordTest, ReadsWritesAndRoundTrips)
{
    EXPECT_EQ(read_ok<TaskOverlay>(R"({"id": "t1"})"), TaskOverlay{.id = "t1"});
    // Only the id is required, so one element is enough here, whereas a task array has to run on
    // to its timestamps.
    EXPECT_EQ(read_ok<TaskOverlay>(R"(["t1"])"), TaskOverlay{.id = "t1"});
    // The timestamps may be absent but not null: leaving createdAt out is fine, while giving it as
    // null is a type error.
    expect_errors<TaskOverlay>({
        {"[]", "invalid length 0, expected struct TaskOverlay with 5 elements"},
        {R"({"id": "t1", "createdAt": null})", "invalid type: null, expected i64"},
        {R"({"id": "t1", "categoryId": 5})", "invalid type: integer `5`, expected a string"},
        {R"({"id": "t1", "reminders": "x"})", R"(invalid type: string "x", expected struct TaskReminders)"},
        {R"({"ID": "t1"})", "missing field `id`"},
    });
    EXPECT_EQ(json::write_text(TaskOverlay{.id = "o", .createdAt = 1, .updatedAt = 2}),
              R"({"id":"o","createdAt":1,"updatedAt":2})");
    expect_round_trip(TaskOverlay{
        .id = "o", .categoryId = "c", .reminders = TaskReminders{.style = "nudge"}, .createdAt = 1, .updatedAt = 2});
}

}  // namespace
}  // namespace records
