/*
 * Checks how events for the pages are queued and then split per window. Events go in with add()
 * and come out through take_all(), or up to a mark() through take_through(); a list of events then
 * goes to deliveries_for(), which turns it into what one window receives. The helpers reduce
 * events and deliveries to plain strings, so one expectation covers both order and grouping.
 */
#include "platform/desktop/event_batch.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

std::vector<std::string> scripts(const std::vector<PendingEvent>& events)
{
    std::vector<std::string> texts;
    for (const auto& event : events)
        texts.push_back(event.script);
    return texts;
}

TEST(EventBatch, OnlyTheFirstEventOfABatchArmsAFlush)
{
    EventBatch batch;
    // The result tells the caller whether a flush must be armed: true for "a", false while that
    // flush is pending, and true again once take_all() has emptied the batch.
    EXPECT_TRUE(batch.add({"a;", {}}));
    EXPECT_FALSE(batch.add({"b;", {}}));
    EXPECT_EQ(scripts(batch.take_all()), (std::vector<std::string>{"a;", "b;"}));
    EXPECT_TRUE(batch.add({"c;", {}}));
}

TEST(EventBatch, WorkPostedBetweenEventsSeesExactlyTheEventsBeforeIt)
{
    EventBatch batch;
    batch.add({"a;", {}});
    const auto after_a = batch.mark();
    batch.add({"b;", {}});
    const auto after_b = batch.mark();
    batch.add({"c;", {}});

    EXPECT_EQ(scripts(batch.take_through(after_a)), (std::vector<std::string>{"a;"}));
    // Work posted before any event, or run again at the same mark, takes nothing.
    EXPECT_TRUE(batch.take_through(after_a).empty());
    EXPECT_TRUE(batch.take_through(0).empty());
    // after_b was read with two events added, yet with "a" already taken it yields "b" alone: a
    // mark is not a number of events to take from the front.
    EXPECT_EQ(scripts(batch.take_through(after_b)), (std::vector<std::string>{"b;"}));
    // The flush armed by "a" is still to come and takes what is left.
    EXPECT_FALSE(batch.add({"d;", {}}));
    EXPECT_EQ(scripts(batch.take_all()), (std::vector<std::string>{"c;", "d;"}));
    EXPECT_TRUE(batch.take_through(batch.mark()).empty());
}

// A window's deliveries as text: a script as it is, handed over bytes as "[bytes]".
std::vector<std::string> deliveries(const std::vector<PendingEvent>& events, const std::string& label,
                                    bool bytes_handed_over)
{
    std::vector<std::string> texts;
    for (const auto& delivery : EventBatch::deliveries_for(events, label, bytes_handed_over))
        texts.push_back(delivery.bytes ? "[" + delivery.bytes->bytes + "]" : delivery.script);
    return texts;
}

PendingEvent bytes_event(std::string bytes, std::optional<std::string> target = std::nullopt)
{
    // The script stays empty and the shared BytesEvent carries the content; without a target the
    // event goes to every window.
    return {{},
            std::move(target),
            std::make_shared<const BytesEvent>(BytesEvent{"zintra://out", json::Text{"{}"}, "data", std::move(bytes)})};
}

TEST(EventBatch, EachWindowGetsItsOwnAndTheUntargetedEventsInOrder)
{
    const std::vector<PendingEvent> events{{"all1;", {}}, {"quick;", "quick"}, {"main;", "main"}, {"all2;", {}}};
    using Texts = std::vector<std::string>;
    // Neighbouring scripts for one window are joined into a single delivery: "main" skips "quick;"
    // and gets the other three as one string.
    EXPECT_EQ(deliveries(events, "main", true), Texts{"all1;main;all2;"});
    EXPECT_EQ(deliveries(events, "quick", true), Texts{"all1;quick;all2;"});
    EXPECT_EQ(deliveries(events, "notification", true), Texts{"all1;all2;"});
    // A window with nothing addressed to it gets no delivery at all, not an empty script.
    EXPECT_TRUE(deliveries({{"quick;", "quick"}}, "main", true).empty());
}

TEST(EventBatch, EventsWithBytesKeepTheirPlaceAmongTheScriptsAroundThem)
{
    const std::vector<PendingEvent> events{
        bytes_event("b1", "main"),     {"a;", {}}, bytes_event("b2"), bytes_event("b3", "main"), {"main;", "main"},
        bytes_event("quick", "quick"), {"z;", {}}};
    using Texts = std::vector<std::string>;
    // A bytes event ends the run of scripts before it, but only for a window that receives it:
    // "main" skips the "quick" bytes, so "main;" and "z;" still join.
    EXPECT_EQ(deliveries(events, "main", true), (Texts{"[b1]", "a;", "[b2]", "[b3]", "main;z;"}));
    EXPECT_EQ(deliveries(events, "quick", true), (Texts{"a;", "[b2]", "[quick]", "z;"}));

    // A page that cannot take bytes as they are gets them in Base64, in the same place.
    const std::string b1 = R"(window.__zintraBridge && window.__zintraBridge.event("zintra://out", {"data":"YjE="});)";
    const std::string b2 = R"(window.__zintraBridge && window.__zintraBridge.event("zintra://out", {"data":"YjI="});)";
    const std::string b3 = R"(window.__zintraBridge && window.__zintraBridge.event("zintra://out", {"data":"YjM="});)";
    // In Base64 every event is a script, so the whole list becomes one delivery.
    EXPECT_EQ(deliveries(events, "main", false), Texts{b1 + "a;" + b2 + b3 + "main;z;"});
}

}  // namespace
}  // namespace platform
