/*
 * Defines the task record, the values nested in it and their JSON keys. A task owns its recurrence
 * and reminders by value, while its category and parent are referred to by id text. Older schedule
 * keys are still accepted on input, so a task just read may hold both old and current fields until
 * it is normalised. The overlay repeats the category and reminder members with the same types, so
 * they can be copied between the two records directly.
 */
#pragma once
// The task record with its recurrence, reminders, legacy schedule blocks, and
// the per-task overlay that keeps a task's category and reminders apart.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "records/share.hpp"
#include "json/form.hpp"
#include "json/value.hpp"

namespace records {

enum class TaskStatus { todo, in_progress, done };
// Found by argument-dependent lookup through the enum's namespace, as are the three forms below.
// Each lists its words in enumerator order, and that order is the only link between the two.
constexpr auto json_form(std::type_identity<TaskStatus>)
{
    return json::enumeration<TaskStatus>("todo", "in_progress", "done");
}

// The enumerator with value 0 is `high`, so a value-initialised level is not the medium that
// `Task` starts with; members of this type need an explicit initialiser.
enum class EnergyLevel { high, medium, low };
constexpr auto json_form(std::type_identity<EnergyLevel>)
{
    return json::enumeration<EnergyLevel>("high", "medium", "low");
}

enum class ScheduleFlexibility { fixed, flexible };
constexpr auto json_form(std::type_identity<ScheduleFlexibility>)
{
    return json::enumeration<ScheduleFlexibility>("fixed", "flexible");
}

// Value 0 is `daily`, while `TaskRecurrence` starts at `weekly` through its own initialiser.
enum class RecurrenceFrequency { daily, weekly, monthly, yearly };
constexpr auto json_form(std::type_identity<RecurrenceFrequency>)
{
    return json::enumeration<RecurrenceFrequency>("daily", "weekly", "monthly", "yearly");
}

// Completions are kept in a list, not a map by date, so several can stand for the same day.
struct TaskRecurrenceCompletion {
    std::string date{};
    std::int64_t completedAt = 0;

    bool operator==(const TaskRecurrenceCompletion&) const = default;

    static constexpr auto json_form = json::record<TaskRecurrenceCompletion>(
        "TaskRecurrenceCompletion", json::required("date", &TaskRecurrenceCompletion::date),
        json::required("completedAt", &TaskRecurrenceCompletion::completedAt));
};

struct TaskReminders {
    std::optional<std::vector<std::int64_t>> leadMinutes{};
    std::optional<std::int64_t> escalateEveryMinutes{};
    std::optional<std::string> style{};

    bool operator==(const TaskReminders&) const = default;

    // Absent settings are written as null here, so a default `TaskReminders` gives three null
    // keys. That differs from a task with no reminders at all, where the optional around this
    // struct is none.
    static constexpr auto json_form = json::record<TaskReminders>(
        "TaskReminders", json::optional("leadMinutes", &TaskReminders::leadMinutes).null_when_absent(),
        json::optional("escalateEveryMinutes", &TaskReminders::escalateEveryMinutes).null_when_absent(),
        json::optional("style", &TaskReminders::style).null_when_absent());
};

// Only the frequency, interval and target count are sure to carry a value; the initialisers mean
// once every week. `completions` and `excludedDates` are dropped from the output when empty, so a
// simple rule stays short.
struct TaskRecurrence {
    RecurrenceFrequency frequency = RecurrenceFrequency::weekly;
    std::int64_t interval = 1;
    std::optional<std::vector<std::int64_t>> weekdays{};
    std::optional<std::int64_t> monthDay{};
    std::int64_t targetCount = 1;
    std::vector<TaskRecurrenceCompletion> completions{};
    std::optional<std::string> until{};
    std::vector<std::string> excludedDates{};

    bool operator==(const TaskRecurrence&) const = default;

    static constexpr auto json_form = json::record<TaskRecurrence>(
        "TaskRecurrence", json::lenient("frequency", &TaskRecurrence::frequency),
        json::defaulted("interval", &TaskRecurrence::interval), json::optional("weekdays", &TaskRecurrence::weekdays),
        json::optional("monthDay", &TaskRecurrence::monthDay),
        json::defaulted("targetCount", &TaskRecurrence::targetCount),
        json::defaulted("completions", &TaskRecurrence::completions).omit_when_empty(),
        json::optional("until", &TaskRecurrence::until),
        json::defaulted("excludedDates", &TaskRecurrence::excludedDates).omit_when_empty());
};

struct LegacyTaskScheduledBlock {
    // Optional because the blocks sit in a map that has a string key of its own.
    std::optional<std::string> date{};
    std::string startTime{};

    bool operator==(const LegacyTaskScheduledBlock&) const = default;

    static constexpr auto json_form = json::record<LegacyTaskScheduledBlock>(
        "LegacyTaskScheduledBlock", json::optional("date", &LegacyTaskScheduledBlock::date),
        json::defaulted("startTime", &LegacyTaskScheduledBlock::startTime));
};

struct Task {
    std::string id{};
    std::string title{};
    std::string description{};
    TaskStatus status = TaskStatus::todo;
    std::optional<std::string> categoryId{};
    std::optional<std::string> parentId{};
    EnergyLevel energyLevel = EnergyLevel::medium;
    std::optional<std::int64_t> estimatedMinutes{};
    std::optional<std::string> scheduledStart{};
    // Optional, so a task can leave it unset instead of claiming to be fixed or flexible.
    std::optional<ScheduleFlexibility> scheduleFlexibility{};
    std::optional<TaskRecurrence> recurrence{};
    std::optional<TaskReminders> reminders{};
    // Has three states. Testing the optional itself only asks whether a value is present, so `if
    // (task.autoCompleteOnEnd)` is true even when it holds false; read the contained value.
    std::optional<bool> autoCompleteOnEnd{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::vector<std::string> tags{};
    // These three names are fixed by `share_tail<Task>()`, which takes their member pointers.
    std::optional<std::string> ownerId{};
    std::optional<json::Value> share{};
    std::optional<json::Value> sharedWith{};
    // Older priority and schedule keys: read for the task normaliser to carry
    // over into the current keys, never written.
    std::optional<std::string> priority{};
    std::optional<std::string> scheduleDate{};
    std::optional<std::string> dueDate{};
    std::optional<std::string> dueTime{};
    std::map<std::string, LegacyTaskScheduledBlock> scheduledBlocksByDate{};

    // Compares the older keys too, although they are never written. A task read with a `dueDate`
    // and saved as it stands loses that value, so the reloaded copy no longer equals the first.
    bool operator==(const Task&) const = default;

    static constexpr auto json_form = json::record<Task>(
        "Task", json::required("id", &Task::id), json::required("title", &Task::title),
        json::defaulted("description", &Task::description), json::lenient("status", &Task::status),
        json::optional("categoryId", &Task::categoryId), json::optional("parentId", &Task::parentId),
        json::lenient("energyLevel", &Task::energyLevel), json::optional("estimatedMinutes", &Task::estimatedMinutes),
        json::optional("scheduledStart", &Task::scheduledStart),
        json::lenient("scheduleFlexibility", &Task::scheduleFlexibility).omit_when_absent(),
        json::optional("recurrence", &Task::recurrence), json::optional("reminders", &Task::reminders),
        json::optional("autoCompleteOnEnd", &Task::autoCompleteOnEnd), json::required("createdAt", &Task::createdAt),
        json::required("updatedAt", &Task::updatedAt), json::defaulted("tags", &Task::tags), share_tail<Task>(),
        json::optional("priority", &Task::priority).read_only(),
        json::optional("scheduleDate", &Task::scheduleDate).read_only(),
        json::optional("dueDate", &Task::dueDate).read_only(), json::optional("dueTime", &Task::dueTime).read_only(),
        json::defaulted("scheduledBlocksByDate", &Task::scheduledBlocksByDate).read_only());
};

// Unlike in `Task`, the timestamps are defaulted, so an overlay without them reads as 0 and looks
// older than any dated one.
struct TaskOverlay {
    std::string id{};
    std::optional<std::string> categoryId{};
    std::optional<TaskReminders> reminders{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    bool operator==(const TaskOverlay&) const = default;

    static constexpr auto json_form = json::record<TaskOverlay>(
        "TaskOverlay", json::required("id", &TaskOverlay::id), json::optional("categoryId", &TaskOverlay::categoryId),
        json::optional("reminders", &TaskOverlay::reminders), json::defaulted("createdAt", &TaskOverlay::createdAt),
        json::defaulted("updatedAt", &TaskOverlay::updatedAt));
};

}  // namespace records
