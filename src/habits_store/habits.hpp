#pragma once
// Habits: the collection's policy (its commands are the generic ones), the normaliser that every stored, fetched
// and saved habit passes, and the merge of a habit's day entries with a newer
// copy of it.
#include "records/habit.hpp"
#include "sync_collection/collection.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace habits_store {

inline constexpr std::string_view migration_marker = "migration.habits.v1";

// A target that is not a finite positive number becomes 1, a blank time of
// day "anytime", and every entry's date its key.
records::Habit normalize_habit(records::Habit habit);

// Days ticked on two devices are both kept, whichever copy is newer: the
// other copy's entry is taken for a day the habit lacks, or for one
// completed later there.
void merge_habit_entries(records::Habit& habit, const records::Habit& other);

// The habit with the day entries of its first same-id counterpart merged in
// (merge_habit_entries), stamped one past both copies whenever a
// counterpart exists.
records::Habit merge_habit_with_stored(const records::Habit& habit, const std::vector<records::Habit>& stored);

// The same merge knowing `base`, the copy both sides last agreed on: a day of
// the base that one side has cleared stays cleared, unless the other side
// changed that day since.
records::Habit merge_habit_from(const records::Habit& habit, const records::Habit& other, const records::Habit& base);

// Records the one-time marker of the habits store.
std::expected<void, std::string> run_habits_migration(local_store::UserStore& store);

// Local habits written this long before a fetch began are taken for deleted
// elsewhere when the server no longer lists them.
inline constexpr std::int64_t purge_slack_ms = 60'000;

struct HabitsPolicy : sync_collection::StampedCollection<records::Habit> {
    static constexpr auto prune = sync_collection::PruneRule::policy_decides;

    static void normalize(records::Habit& habit) { habit = normalize_habit(std::move(habit)); }
    static std::expected<void, std::string> migrate(local_store::UserStore& store)
    {
        return run_habits_migration(store);
    }
    // A habit whose write the server has not acknowledged, or that was written
    // while the server's list was on its way, is not one deleted elsewhere.
    static bool keep_when_absent(const records::Habit& habit, bool queued, std::int64_t horizon)
    {
        return queued || habit.updatedAt >= sync_collection::saturating_sub(horizon, purge_slack_ms);
    }
    static records::Habit stamp_for_push(records::Habit habit, const std::vector<records::Habit>& remote)
    {
        return merge_habit_with_stored(habit, remote);
    }
    // In sync v2 too, days ticked on two devices are both kept.
    static constexpr bool merges_concurrent_edits = true;
    static records::Habit merge_concurrent(const records::Habit& local, const records::Habit& server)
    {
        return merge_habit_with_stored(local, {server});
    }
    static records::Habit merge_concurrent_from(const records::Habit& local, const records::Habit& server,
                                                const records::Habit& base)
    {
        return merge_habit_from(local, server, base);
    }
};

using Habits = sync_collection::SyncedCollection<HabitsPolicy>;

}  // namespace habits_store
