#include "habits_store/habits.hpp"

#include "local_store/meta.hpp"
#include "records/text.hpp"

#include <algorithm>
#include <cmath>

namespace habits_store {

records::Habit normalize_habit(records::Habit habit)
{
    if (records::is_blank(habit.timeOfDay))
        habit.timeOfDay = "anytime";
    if (!(std::isfinite(habit.target) && habit.target > 0))
        habit.target = 1.0;
    for (auto& [date, entry] : habit.entries) {
        if (entry.date != date)
            entry.date = date;
    }
    return habit;
}

void merge_habit_entries(records::Habit& habit, const records::Habit& other)
{
    for (const auto& [date, theirs] : other.entries) {
        auto [mine, inserted] = habit.entries.try_emplace(date, theirs);
        if (!inserted && theirs.completedAt.value_or(0) > mine->second.completedAt.value_or(0))
            mine->second = theirs;
    }
}

records::Habit merge_habit_with_stored(const records::Habit& habit, const std::vector<records::Habit>& stored)
{
    auto counterpart = std::ranges::find_if(stored, [&](const records::Habit& other) { return other.id == habit.id; });
    records::Habit merged = habit;
    if (counterpart == stored.end())
        return merged;
    merge_habit_entries(merged, *counterpart);
    merged.updatedAt = sync_collection::one_past(std::max(habit.updatedAt, counterpart->updatedAt));
    return merged;
}

namespace {

// Whether `side` cleared a day of the base that `kept` holds as the base had it.
bool cleared_and_untouched(const records::Habit& side, const records::Habit& kept, const std::string& date,
                           const records::HabitEntry& agreed)
{
    auto held = kept.entries.find(date);
    return !side.entries.contains(date) && held != kept.entries.end() && held->second == agreed;
}

}  // namespace

records::Habit merge_habit_from(const records::Habit& habit, const records::Habit& other, const records::Habit& base)
{
    records::Habit merged = merge_habit_with_stored(habit, {other});
    for (const auto& [date, agreed] : base.entries)
        if (cleared_and_untouched(habit, other, date, agreed) || cleared_and_untouched(other, habit, date, agreed))
            merged.entries.erase(date);
    return merged;
}

std::expected<void, std::string> run_habits_migration(local_store::UserStore& store)
{
    return local_store::mark_migration_done(store, migration_marker);
}

}  // namespace habits_store
