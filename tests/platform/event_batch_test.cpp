#include "platform/desktop/event_batch.hpp"

#include <gtest/gtest.h>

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
    EXPECT_EQ(scripts(batch.take_through(after_b)), (std::vector<std::string>{"b;"}));
    // The flush armed by "a" is still to come and takes what is left.
    EXPECT_FALSE(batch.add({"d;", {}}));
    EXPECT_EQ(scripts(batch.take_all()), (std::vector<std::string>{"c;", "d;"}));
    EXPECT_TRUE(batch.take_through(batch.mark()).empty());
}

TEST(EventBatch, EachWindowGetsItsOwnAndTheUntargetedEventsInOrder)
{
    const std::vector<PendingEvent> events{{"all1;", {}}, {"quick;", "quick"}, {"main;", "main"}, {"all2;", {}}};
    EXPECT_EQ(EventBatch::script_for(events, "main"), "all1;main;all2;");
    EXPECT_EQ(EventBatch::script_for(events, "quick"), "all1;quick;all2;");
    EXPECT_EQ(EventBatch::script_for(events, "notification"), "all1;all2;");
}

}  // namespace
}  // namespace platform
