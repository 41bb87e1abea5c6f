#include <gtest/gtest.h>

#include "server/workspace/judgement.hpp"

namespace server_workspace {
namespace {

Stored copy_by(const std::string& writer, std::int64_t updated_at, std::int64_t edit_at)
{
    return Stored{7, false, updated_at, edit_at, 0, writer, "server text"};
}

Incoming write_by(const std::string& writer, std::int64_t updated_at, std::int64_t edit_at)
{
    return Incoming{"incoming text", updated_at, edit_at, writer, std::nullopt};
}

TEST(Judgement, V2WritesFollowTheRulesInOrder)
{
    struct Case {
        const char* name;
        Incoming incoming;
        std::optional<Stored> existing;
        Verdict verdict;
        bool stamped_past = false;
    };
    Stored tombstone{9, true, 100, 500, 500, "a", ""};
    Incoming same_text = write_by("b", 1, 1);
    same_text.text = "server text";
    Incoming based = write_by("a", 300, 900);
    based.base_updated_at = 150;
    const std::vector<Case> cases = {
        {"nothing stored", write_by("a", 1, 1), std::nullopt, Verdict::store},
        {"same content from anyone", same_text, copy_by("a", 200, 200), Verdict::unchanged},
        {"edit after the delete", write_by("b", 1, 501), tombstone, Verdict::store},
        {"edit before the delete", write_by("b", 1, 499), tombstone, Verdict::deleted},
        {"edit at the delete's instant", write_by("b", 1, 500), tombstone, Verdict::deleted},
        {"same writer, later stamp", write_by("a", 201, 0), copy_by("a", 200, 900), Verdict::store},
        {"same writer, equal stamp", write_by("a", 200, 0), copy_by("a", 200, 900), Verdict::store, true},
        {"same writer, re-ordered older send", write_by("a", 199, 9999), copy_by("a", 200, 100), Verdict::stale},
        {"other writer, clock behind, edited later", write_by("b", 50, 901), copy_by("a", 200, 900), Verdict::store,
         true},
        {"other writer, clock ahead, edited earlier", write_by("b", 5000, 899), copy_by("a", 200, 900), Verdict::stale},
        {"other writer, exact tie keeps the first", write_by("b", 200, 900), copy_by("a", 200, 900), Verdict::stale},
        {"no client id is never the same writer", write_by("", 300, 100), copy_by("", 200, 900), Verdict::stale},
        {"note base differs", based, copy_by("a", 200, 100), Verdict::stale},
        {"note base differs over a tombstone: the text is stored", based, tombstone, Verdict::store},
        {"note base matches, later edit", based, copy_by("b", 150, 100), Verdict::store},
        {"note base matches, yet edited before the server's copy", based, copy_by("b", 150, 950), Verdict::stale},
    };
    for (const Case& c : cases) {
        Judgement judged = judge_v2_write(c.incoming, c.existing);
        EXPECT_EQ(judged.verdict, c.verdict) << c.name;
        if (judged.verdict == Verdict::store)
            EXPECT_EQ(judged.stamp_past_server_copy, c.stamped_past) << c.name;
    }
}

TEST(Judgement, PlainWritesAreLastWriterWinsExceptOverALaterDelete)
{
    Stored tombstone{9, true, 100, 500, 500, "a", ""};
    EXPECT_EQ(judge_plain_write(write_by("b", 1, 1), copy_by("a", 9999, 9999)).verdict, Verdict::store);
    EXPECT_EQ(judge_plain_write(write_by("b", 1, 499), tombstone).verdict, Verdict::deleted);
    EXPECT_EQ(judge_plain_write(write_by("b", 1, 501), tombstone).verdict, Verdict::store);
}

TEST(Judgement, TheClockOffsetIsTheLargestOfTheLatestFiftySamples)
{
    std::string samples;
    samples = add_clock_sample(samples, 1'000'000);  // one push at once: the clock runs 1000 s ahead
    for (int i = 0; i < 49; ++i)
        samples = add_clock_sample(samples, -5);  // queued offline writes give smaller samples
    EXPECT_EQ(clock_offset(samples), 1'000'000);
    samples = add_clock_sample(samples, -5);
    EXPECT_EQ(clock_offset(samples), -5);
    EXPECT_EQ(clock_offset(""), 0);
}

}  // namespace
}  // namespace server_workspace
