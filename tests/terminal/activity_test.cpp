/*
 * Drives the two steps that decide whether a pane is busy, with hand-written process lists in
 * place of real processes. busy_shells takes such a list and the shells' process ids, and answers
 * one flag per shell in the order asked. update_pane_activity then takes one observed flag per
 * check and keeps the state between checks in a PaneActivity, whose streak of busy checks tells a
 * finished stretch from a short one.
 */
#include "terminal/activity.hpp"

#include <gtest/gtest.h>

namespace {

using platform::ProcessEntry;
using terminal::busy_shells;
using terminal::PaneActivity;
using terminal::update_pane_activity;

TEST(TerminalActivity, APaneIsBusyWhileAProcessDescendsFromItsShell)
{
    // 300 is in the list but is not asked about, so its later child 301 must not show up in either
    // flag.
    std::vector<ProcessEntry> tree{{.pid = 100, .parent = 1}, {.pid = 200, .parent = 1}, {.pid = 300, .parent = 1}};
    EXPECT_EQ(busy_shells(tree, {100, 200}), (std::vector<bool>{false, false}));
    tree.push_back({.pid = 101, .parent = 100});
    tree.push_back({.pid = 102, .parent = 101});
    tree.push_back({.pid = 301, .parent = 300});
    EXPECT_EQ(busy_shells(tree, {100, 200}), (std::vector<bool>{true, false}));
    // The grandchild comes before its parent here, and the shell itself is not listed: neither may
    // change the answer.
    EXPECT_EQ(busy_shells({{.pid = 102, .parent = 101}, {.pid = 101, .parent = 100}}, {100}), std::vector<bool>{true});
}

TEST(TerminalActivity, AWalkStopsAtAParentThatIsGoneAndAShellNeverMakesItselfBusy)
{
    // 301's parent 300 has ended: 301 is an orphan of the shell's, not its descendant.
    std::vector<ProcessEntry> processes{{.pid = 100, .parent = 1}, {.pid = 301, .parent = 300}};
    EXPECT_EQ(busy_shells(processes, {100}), std::vector<bool>{false});
    // One pane's shell started from another's is that other pane's descendant.
    processes = {{.pid = 100, .parent = 1}, {.pid = 200, .parent = 100}};
    EXPECT_EQ(busy_shells(processes, {100, 200}), (std::vector<bool>{false, false}));
    processes.push_back({.pid = 201, .parent = 200});
    // 201 is below both shells, but its walk up ends at the nearest one, 200, so 100 stays idle.
    EXPECT_EQ(busy_shells(processes, {100, 200}), (std::vector<bool>{false, true}));
}

TEST(TerminalActivity, AParentLoopInATornProcessListEndsTheWalk)
{
    // Read while ids were reused, the list can claim 500 and 501 as each other's parents.
    std::vector<ProcessEntry> processes{
        {.pid = 100, .parent = 1}, {.pid = 500, .parent = 501}, {.pid = 501, .parent = 500}};
    // Neither process reaches 100. A walk that only stopped at a missing parent would go round 500
    // and 501 for ever.
    EXPECT_EQ(busy_shells(processes, {100}), std::vector<bool>{false});
}

TEST(TerminalActivity, ThreeBusyChecksAndThenAnIdleOneAreAFinishedStretch)
{
    struct Step {
        bool observed;
        bool changed;
        bool finished;
    };
    auto run = [](std::vector<Step> steps) {
        PaneActivity pane;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            auto update = update_pane_activity(pane, steps[i].observed);
            EXPECT_EQ(update.changed, steps[i].changed) << "check " << i;
            EXPECT_EQ(update.finished, steps[i].finished) << "check " << i;
        }
    };
    // Two busy checks are too few: the idle one changes the state but finishes nothing.
    run({{true, true, false}, {true, false, false}, {false, true, false}, {false, false, false}});
    run({{true, true, false}, {true, false, false}, {true, false, false}, {false, true, true}, {false, false, false}});
    run({{false, false, false}, {false, false, false}});

    // The streak starts at the largest 32-bit value. One more busy check must leave it there,
    // since wrapping to 0 would lose the finish reported below.
    PaneActivity long_busy{.busy = true, .busy_streak = 0xFFFFFFFFu};
    update_pane_activity(long_busy, true);
    EXPECT_EQ(long_busy.busy_streak, 0xFFFFFFFFu);
    EXPECT_TRUE(update_pane_activity(long_busy, false).finished);
}

}  // namespace
