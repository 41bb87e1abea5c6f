/*
 * Checks the in-place edits on record lists and the trimming and lowering helpers for text. The
 * list tests build a small vector, run an operation on it and look at which elements remain and in
 * what order. Since the operations change the vector they are given, later checks in a test start
 * from what earlier calls left. The last test chains pruning, removal by key and appending, where
 * the order of the steps decides the result.
 */
#include "records/list_ops.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

#include "records/automation.hpp"
#include "records/finance.hpp"
#include "records/focus.hpp"
#include "records/note.hpp"
#include "records/text.hpp"

namespace records {
namespace {

using Strings = std::vector<std::string>;

TEST(TextTest, TrimsUnicodeWhiteSpaceOnly)
{
    struct Case {
        std::string_view input;
        std::string_view trimmed;
    };
    // Trimming works at both ends and leaves inner space alone: the third row loses its multi-byte
    // spaces on either side but keeps the one in "a b".
    const Case cases[] = {
        {" Foo ", "Foo"},
        {"\t\n\v\f\r x \x0d", "x"},
        {"\u00a0\u2000\u200a\u3000a b\u2028\u2029\u202f\u205f\u1680\u0085", "a b"},
        {"\u200bx\u200b", "\u200bx\u200b"},  // zero width space is not White_Space
        {"", ""},
        {" \t ", ""},
        {"\xff ", "\xff"},  // malformed UTF-8 is never white space
    };
    for (const auto& c : cases)
        EXPECT_EQ(trim_white_space(c.input), c.trimmed) << c.input;
    EXPECT_TRUE(is_blank("\u3000 \t"));
    EXPECT_FALSE(is_blank(" a "));
}

TEST(TextTest, LowersAsciiLettersOnly)
{
    EXPECT_EQ(ascii_lower("Editor.EXE"), "editor.exe");
    // The escape takes exactly four hex digits, so the B is a letter of its own. It is lowered
    // while the non-ASCII capital before it stays.
    EXPECT_EQ(ascii_lower("\u00c4B"), "\u00c4b");
}

TEST(ListOpsTest, RemoveByKeyRemovesEveryExactMatch)
{
    std::vector<SavingsGoal> goals{{.id = "g1"}, {.id = "g2"}, {.id = "g1"}, {.id = "G2"}};
    remove_by_key(goals, "g1");
    ASSERT_EQ(goals.size(), 2u);
    EXPECT_EQ(goals[0].id, "g2");
    EXPECT_EQ(goals[1].id, "G2");
    // Keys are compared as given, without trimming or case folding: the trailing space makes this
    // call match nothing, and "G2" survived the search for "g1" as well as this one.
    remove_by_key(goals, "g2 ");
    EXPECT_EQ(goals.size(), 2u);

    std::vector<Budget> budgets{{.name = "Food"}, {.name = "food"}};
    // The third argument names the member to compare. Without it records are matched by id, and
    // plain strings, as below, by their whole value.
    remove_by_key(budgets, "food", &Budget::name);
    ASSERT_EQ(budgets.size(), 1u);
    EXPECT_EQ(budgets[0].name, "Food");

    Strings programs{"git", "cargo", "git"};
    remove_by_key(programs, "git");
    EXPECT_EQ(programs, Strings{"cargo"});
}

TEST(ListOpsTest, RetainIsoDatesKeepsTheShapeOnly)
{
    Strings dates{"2024-02-30",
                  "0000-00-00",
                  "2024-13-45",
                  "2024-02-3",
                  "2024-02-300",
                  "2024/01/05",
                  " 2024-01-05",
                  "2024-1-05",
                  "\u0662\u0660\u0662\u0664-01-05",
                  ""};
    retain_iso_dates(dates);
    EXPECT_EQ(dates, (Strings{"2024-02-30", "0000-00-00", "2024-13-45"}));
}

TEST(ListOpsTest, DedupStringsRemovesAdjacentRepeats)
{
    // Equal neighbours collapse into one, but the last "a" stays because "b" stands between it and
    // the first.
    Strings list{"a", "a", "b", "a"};
    dedup_strings(list);
    EXPECT_EQ(list, (Strings{"a", "b", "a"}));
    Strings empty;
    dedup_strings(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(ListOpsTest, RemoveIdsInSetKeepsTheFirstOfEachId)
{
    std::vector<Note> notes{{.id = "n1", .title = "first"}, {.id = "n2"}, {.id = "n1", .title = "later"}};
    std::unordered_set<std::string> seen;
    // The set is filled as the list is walked: "n1" goes in with the first note, so the third
    // finds its id taken and is removed.
    remove_ids_in_set(notes, seen);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].title, "first");
    EXPECT_EQ(notes[1].id, "n2");
    EXPECT_EQ(seen, (std::unordered_set<std::string>{"n1", "n2"}));
}

TEST(ListOpsTest, KeepRunsOfAutomation)
{
    std::vector<AutomationRun> runs{
        {.id = "r1", .automationId = "a"}, {.id = "r2", .automationId = "b"}, {.id = "r3", .automationId = "a"}};
    keep_runs_of_automation(runs, "a");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].id, "r3");
}

TEST(ListOpsTest, GrantsExpireAtTheirEndAndARenewalReplacesTheOld)
{
    std::vector<FocusShieldGrant> grants{{.process = "a", .expiresAt = 100}, {.process = "b", .expiresAt = 101}};
    // The end itself counts as expired: at time 100 the grant ending at 100 goes and the one
    // ending at 101 stays.
    prune_expired_grants(grants, 100);
    ASSERT_EQ(grants.size(), 1u);
    EXPECT_EQ(grants[0].process, "b");
    prune_expired_grants(grants, 100);
    EXPECT_EQ(grants.size(), 1u);

    // The guard's grant operation: prune, drop the process's old grant, append.
    grants.push_back({.process = "c", .expiresAt = 500});
    const FocusShieldGrant renewal{.process = "b", .reason = "renewed", .expiresAt = 900};
    prune_expired_grants(grants, 100);
    // The key belongs to the separate renewal object, so it stays intact while elements of the
    // list move. Removing before appending matters, since the other order would delete the new
    // grant too. The list goes from b, c to c, then c, b.
    remove_by_key(grants, renewal.process, &FocusShieldGrant::process);
    grants.push_back(renewal);
    ASSERT_EQ(grants.size(), 2u);
    EXPECT_EQ(grants[0].process, "c");
    EXPECT_EQ(grants[1].reason, "renewed");
}

}  // namespace
}  // namespace records
