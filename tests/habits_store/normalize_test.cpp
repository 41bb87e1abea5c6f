// The habit normaliser and the merge of a habit's day entries with a stored copy.
#include "habits_store/habits.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using records::Habit;
using records::HabitEntry;

// `target` and `timeOfDay` are not set here and keep their member defaults; a test that needs
// other values assigns them afterwards.
Habit habit(std::int64_t updated_at, std::map<std::string, HabitEntry> entries = {})
{
    return Habit{.id = "h",
                 .title = "Read",
                 .schedule = {.kind = "daily"},
                 .entries = std::move(entries),
                 .createdAt = 1,
                 .updatedAt = updated_at};
}

TEST(NormalizeHabit, TargetAndTimeOfDayTakeTheirDefaultsOnlyWhenUnusable)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double target;
        double expected;
    };
    // A target is kept when it is positive and finite, however small: 1e-300 passes through, while
    // zero of either sign, negatives, infinities and NaN become 1. The expected values are finite
    // because NaN never equals itself, so EXPECT_EQ could not match it.
    for (auto [target, expected] : {Case{0.0, 1.0}, Case{-0.0, 1.0}, Case{-3, 1.0}, Case{inf, 1.0}, Case{-inf, 1.0},
                                    Case{std::nan(""), 1.0}, Case{1e-300, 1e-300}, Case{2.5, 2.5}}) {
        auto h = habit(1);
        h.target = target;
        EXPECT_EQ(habits_store::normalize_habit(h).target, expected) << target;
    }
    // Blankness decides only whether the default is used. U+3000, a wide space outside ASCII,
    // counts as blank, yet " morning " keeps its outer spaces because the value is not trimmed.
    for (auto [time, expected] : std::vector<std::pair<std::string, std::string>>{
             {"   ", "anytime"}, {"\u3000", "anytime"}, {"", "anytime"}, {" morning ", " morning "}}) {
        auto h = habit(1);
        h.timeOfDay = time;
        EXPECT_EQ(habits_store::normalize_habit(h).timeOfDay, expected);
    }
}

TEST(NormalizeHabit, EveryEntryTakesItsKeyAsDate)
{
    // The first entry carries a date that contradicts its key and the second has no date set; the
    // key wins in both cases.
    auto h = habit(1, {{"2024-05-02", {.date = "2024-05-01", .value = 2}}, {"2024-05-03", {}}});
    auto normalized = habits_store::normalize_habit(h);
    EXPECT_EQ(normalized.entries.at("2024-05-02"), (HabitEntry{.date = "2024-05-02", .value = 2}));
    EXPECT_EQ(normalized.entries.at("2024-05-03").date, "2024-05-03");
    EXPECT_EQ(normalized.entries.size(), 2u);
}

TEST(MergeHabitWithStored, EitherCopyLendsTheDaysTheOtherLacksAndItsLaterEntries)
{
    auto mine = habit(10, {{"a", {.value = 1, .completedAt = 5}},
                           {"b", {.value = 1, .completedAt = 9}},
                           {"c", {.value = 1, .completedAt = 3}}});
    mine.title = "mine";
    auto stored = habit(20, {{"a", {.value = 2, .completedAt = 6}},
                             {"b", {.value = 2}},
                             {"d", {.value = 2}},
                             {"c", {.value = 2, .completedAt = 3}}});
    stored.title = "stored";
    auto merged = habits_store::merge_habit_with_stored(mine, {stored});
    // Only day entries cross over. The title stays with the first argument even though the stored
    // copy has the later `updatedAt`.
    EXPECT_EQ(merged.title, "mine");
    // The result is one past the larger stamp: 10 and 20 give 21 here, and 10 and 5 give 11 below.
    EXPECT_EQ(merged.updatedAt, 21);
    EXPECT_EQ(merged.entries.at("a").value, 2) << "completed later on the other copy";
    EXPECT_EQ(merged.entries.at("b").value, 1) << "no completion time never replaces one";
    EXPECT_EQ(merged.entries.at("c").value, 1) << "equal completion times keep this copy's entry";
    EXPECT_EQ(merged.entries.at("d").value, 2) << "a day only the other copy has";

    // An older copy's days count as much: a day ticked on another device is kept.
    auto older = habit(5, {{"z", {.value = 7, .completedAt = 99}}, {"a", {.value = 3, .completedAt = 1}}});
    auto kept = habits_store::merge_habit_with_stored(mine, {older});
    EXPECT_EQ(kept.entries.at("z").value, 7);
    EXPECT_EQ(kept.entries.at("a").value, 1) << "completed earlier there";
    EXPECT_EQ(kept.updatedAt, 11);
    // Without a stored copy there is nothing to merge, so `updatedAt` stays at 10 and is not
    // raised.
    EXPECT_EQ(habits_store::merge_habit_with_stored(mine, {}), mine);
}

}  // namespace
