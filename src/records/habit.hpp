/*
 * Defines the habit value and its mapping to and from JSON. A habit owns its schedule, its
 * optional reminder and its map of entries by value, so copying one copies the whole tree. Each
 * struct pairs its members with key strings in a `json_form` built at compile time, so a member
 * can be renamed freely while changing a key string changes the stored format. Equality is
 * memberwise and reaches down through the nested structs.
 */
#pragma once
// Habits with their schedule, reminder and per-day entries.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/form.hpp"

namespace records {

struct HabitSchedule {
    std::string kind{};
    // None and an empty list are different values to `operator==`, and so are the same days in
    // another order.
    std::optional<std::vector<std::int64_t>> weekdays{};
    std::optional<std::int64_t> weeklyTarget{};

    bool operator==(const HabitSchedule&) const = default;

    static constexpr auto json_form =
        json::record<HabitSchedule>("HabitSchedule", json::required("kind", &HabitSchedule::kind),
                                    json::optional("weekdays", &HabitSchedule::weekdays),
                                    json::optional("weeklyTarget", &HabitSchedule::weeklyTarget));
};

struct HabitReminder {
    bool enabled = false;
    std::optional<std::string> time{};

    bool operator==(const HabitReminder&) const = default;

    static constexpr auto json_form =
        json::record<HabitReminder>("HabitReminder", json::defaulted("enabled", &HabitReminder::enabled),
                                    json::optional("time", &HabitReminder::time));
};

// One day's result. The day is held as text in `date`, which is declared defaulted, so an entry
// may come in with an empty one.
struct HabitEntry {
    std::string date{};
    double value = 0.0;
    std::optional<std::string> status{};
    std::optional<std::string> note{};
    std::optional<std::int64_t> completedAt{};

    bool operator==(const HabitEntry&) const = default;

    static constexpr auto json_form = json::record<HabitEntry>(
        "HabitEntry", json::defaulted("date", &HabitEntry::date), json::defaulted("value", &HabitEntry::value),
        json::optional("status", &HabitEntry::status), json::optional("note", &HabitEntry::note),
        json::optional("completedAt", &HabitEntry::completedAt));
};

struct Habit {
    std::string id{};
    std::string title{};
    std::string description{};
    // The initialisers describe a plain habit: kind "check", target 1.0, any time of day. These
    // keys are declared defaulted, whereas `id`, `title`, `schedule` and the two timestamps are
    // required.
    std::string kind = "check";
    double target = 1.0;
    std::optional<std::string> unit{};
    std::string timeOfDay = "anytime";
    HabitSchedule schedule{};
    std::optional<HabitReminder> reminder{};
    std::optional<std::string> icon{};
    std::optional<std::string> accent{};
    // The map orders entries by the bytes of their key. The key and the entry's own `date` are
    // separate strings, so code that moves an entry must set both.
    std::map<std::string, HabitEntry> entries{};
    std::optional<std::int64_t> archivedAt{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    bool operator==(const Habit&) const = default;

    static constexpr auto json_form = json::record<Habit>(
        "Habit", json::required("id", &Habit::id), json::required("title", &Habit::title),
        json::defaulted("description", &Habit::description), json::defaulted("kind", &Habit::kind),
        json::defaulted("target", &Habit::target), json::optional("unit", &Habit::unit),
        json::defaulted("timeOfDay", &Habit::timeOfDay), json::required("schedule", &Habit::schedule),
        json::optional("reminder", &Habit::reminder), json::optional("icon", &Habit::icon),
        json::optional("accent", &Habit::accent), json::defaulted("entries", &Habit::entries),
        json::optional("archivedAt", &Habit::archivedAt), json::required("createdAt", &Habit::createdAt),
        json::required("updatedAt", &Habit::updatedAt));
};

}  // namespace records
