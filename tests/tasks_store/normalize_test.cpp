// The canonical form of a task: legacy schedule and priority carried over,
// reminders and recurrence dates cleaned, and nothing changed twice.
#include "tasks_store/normalize.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

#include <gtest/gtest.h>

namespace {

using tasks_store::normalize_task;

// The extra fields are pasted in behind updatedAt, so they must start with a comma or be empty.
records::Task task_from(const std::string& extra_fields)
{
    auto text = R"({"id":"t","title":"x","createdAt":1,"updatedAt":2)" + extra_fields + "}";
    auto task = json::read_text<records::Task>(text);
    EXPECT_TRUE(task) << task.error();
    // A text that cannot be read marks the test as failed and yields an empty task, so the
    // remaining cases still run.
    return task.value_or(records::Task{});
}

records::Task normalized(const std::string& extra_fields)
{
    auto task = task_from(extra_fields);
    normalize_task(task);
    return task;
}

struct StartCase {
    std::string fields;
    // Empty when none of the legacy fields gives a usable start.
    std::optional<std::string> start;
};

TEST(TaskNormalisation, ScheduledStartComesFromTheFirstUsableLegacyField)
{
    // An existing scheduledStart wins, then scheduleDate, dueDate and the blocks are tried. Times
    // are cut to minutes: 09:30:00Z becomes 09:30. An unusable time after T discards the whole
    // scheduleDate, so "2024-05-01T9:30" falls through to dueDate. dueDate keeps only its day and
    // takes the time from dueTime, if that has two-digit hours. Of several blocks the earliest day
    // counts, and a block's own date replaces its key only when it is a plain date.
    const StartCase cases[] = {
        {R"(,"scheduledStart":"2030-01-01","scheduleDate":"2024-05-01")", "2030-01-01"},
        {R"(,"scheduleDate":"2024-05-01T09:30:00Z")", "2024-05-01T09:30"},
        {R"(,"scheduleDate":"2024-05-01 09:30")", "2024-05-01"},
        {R"(,"scheduleDate":"2024-05-01T9:30","dueDate":"2024-06-02")", "2024-06-02"},
        {R"(,"scheduleDate":"2024-05-01T")", std::nullopt},
        {R"(,"scheduleDate":"2024-05-01T25:00")", std::nullopt},
        {R"(,"dueDate":"2024-05-01T18:00")", "2024-05-01"},
        {R"(,"dueDate":"2024-05-01T18:00","dueTime":"07:30:00")", "2024-05-01T07:30"},
        {R"(,"dueDate":"2024-05-01","dueTime":"25:00")", "2024-05-01"},
        {R"(,"dueDate":"2024-05-01","dueTime":"7:30")", "2024-05-01"},
        {R"(,"dueDate":"2024-05-01","dueTime":"7:30pm")", "2024-05-01"},
        {R"(,"scheduledBlocksByDate":{"2024-05-02":{"startTime":"09:00"},"2024-05-01":{"startTime":"14:30"}})",
         "2024-05-01T14:30"},
        {R"(,"scheduledBlocksByDate":{"2024-05-02":{"date":"2024-06-01","startTime":"08:00"}})", "2024-06-01T08:00"},
        {R"(,"scheduledBlocksByDate":{"2024-05-02":{"date":"2024-06-01T08:00","startTime":"08:00"}})",
         "2024-05-02T08:00"},
        {R"(,"scheduledBlocksByDate":{"2024-05-02":{"startTime":"9:00"}})", std::nullopt},
        {R"(,"scheduledBlocksByDate":{"someday":{"startTime":"09:00"}})", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalized((c.fields)).scheduledStart, c.start) << c.fields;
}

TEST(TaskNormalisation, LegacyPriorityPicksASeededCategoryOnlyWhenNoneIsSet)
{
    // The priority is trimmed but compared with its case, so "High" is unknown. Unknown and empty
    // values give the medium category, and a category already set is left alone.
    const std::pair<std::string, std::string> cases[] = {
        {R"(,"priority":"  urgent ")", "cat-seed-critical"},
        {R"(,"priority":"critical")", "cat-seed-critical"},
        {R"(,"priority":"low")", "cat-seed-low"},
        {R"(,"priority":"high")", "cat-seed-high"},
        {R"(,"priority":"High")", "cat-seed-medium"},
        {R"(,"priority":"")", "cat-seed-medium"},
        {R"(,"priority":"low","categoryId":"mine")", "mine"},
    };
    for (const auto& [fields, category] : cases)
        EXPECT_EQ(normalized((fields)).categoryId, category) << fields;
    // Without a priority no category is chosen; the medium one is not a general default.
    EXPECT_EQ(normalized(("")).categoryId, std::nullopt);
}

TEST(TaskNormalisation, RemindersAndRecurrenceAreCleaned)
{
    // Lead times 5, -3, 2000, 5, 60 are clamped to 5, 0, 1440, 5, 60, then freed of duplicates and
    // sorted descending. The interval 5000 is cut to 1440, and "Nudge" is dropped because of its
    // capital. Dates need two-digit months and days, so "2024-5-1" and "bad" disappear.
    auto task = normalized((
        R"(,"reminders":{"leadMinutes":[5,-3,2000,5,60],"escalateEveryMinutes":5000,"style":"Nudge"},)"
        R"("recurrence":{"frequency":"daily","until":"2024-5-1","excludedDates":["2024-05-03","bad","2024-05-01","2024-05-03"]})"));
    ASSERT_TRUE(task.reminders && task.recurrence);
    EXPECT_EQ(task.reminders->leadMinutes, (std::vector<std::int64_t>{1440, 60, 5, 0}));
    EXPECT_EQ(task.reminders->escalateEveryMinutes, 1440);
    EXPECT_EQ(task.reminders->style, std::nullopt);
    EXPECT_EQ(task.recurrence->until, std::nullopt);
    EXPECT_EQ(task.recurrence->excludedDates, (std::vector<std::string>{"2024-05-01", "2024-05-03"}));

    // An empty list of lead times stays empty and is not filled with a default. The date
    // 2024-13-45 is kept: only its shape is checked, not whether the day exists.
    auto kept = normalized((R"(,"reminders":{"leadMinutes":[],"escalateEveryMinutes":-10,"style":"alarm"},)"
                            R"("recurrence":{"until":"2024-13-45"})"));
    EXPECT_EQ(kept.reminders->leadMinutes, std::vector<std::int64_t>{});
    EXPECT_EQ(kept.reminders->escalateEveryMinutes, 0);
    EXPECT_EQ(kept.reminders->style, "alarm");
    EXPECT_EQ(kept.recurrence->until, "2024-13-45");
}

TEST(TaskNormalisation, IsIdempotentAndDropsLegacyKeysOnWrite)
{
    auto once = normalized((R"(,"priority":"high","dueDate":"2024-05-01","dueTime":"09:30",)"
                            R"("reminders":{"leadMinutes":[30,30,-5]})"));
    // Tasks are normalised on save and again on list, so a second pass must change nothing.
    auto twice = once;
    normalize_task(twice);
    EXPECT_EQ(twice, once);
    EXPECT_EQ(json::write_text(once),
              R"({"id":"t","title":"x","description":"","status":"todo","categoryId":"cat-seed-high",)"
              R"("energyLevel":"medium","scheduledStart":"2024-05-01T09:30",)"
              R"("reminders":{"leadMinutes":[30,0],"escalateEveryMinutes":null,"style":null},)"
              R"("createdAt":1,"updatedAt":2,"tags":[]})");
}

TEST(TaskNormalisation, AcceptsOnlyClockTimesWithinADay)
{
    // Single digits and a plus sign are accepted here, although a dueTime of "7:30" gives no start
    // time above: that use asks for two digits in addition.
    for (auto valid : {"07:05", "7:5", "+7:05", "23:59"})
        EXPECT_TRUE(tasks_store::is_valid_clock_time(valid)) << valid;
    // 256 would become 0 if the hour were cut to eight bits, and must not pass for midnight.
    for (auto invalid : {"24:00", "07:60", "07:5a", "07-05", ":30", "-1:30", "+:30", "256:00"})
        EXPECT_FALSE(tasks_store::is_valid_clock_time(invalid)) << invalid;
}

}  // namespace
