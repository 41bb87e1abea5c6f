// The shared memory that carries large answers to a page: what the receiver maps
// is the text, a buffer is only written again once given back, the receiver
// cannot resize it under the program, and buffers left unused, or too large to
// keep, are freed.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/reply_buffers/reply_buffers.hpp"

namespace {

using platform::ReplyBuffers;
using namespace std::chrono_literals;

// What a receiver finds at the start of the descriptor it was given, which it then closes.
std::string received(const ReplyBuffers::Lease& lease)
{
    void* memory = mmap(nullptr, lease.size, PROT_READ, MAP_SHARED, lease.descriptor, 0);
    close(lease.descriptor);
    if (memory == MAP_FAILED)
        return "(not mapped)";
    std::string text(static_cast<const char*>(memory), lease.size);
    munmap(memory, lease.size);
    return text;
}

TEST(ReplyBuffers, AReceiverMapsTheTextAndABufferIsOnlyWrittenAgainOnceGivenBack)
{
    ReplyBuffers buffers;
    const std::string first(300'000, 'a');
    const std::string second(200'000, 'b');
    auto one = buffers.fill(first);
    ASSERT_TRUE(one) << one.error();
    // The first is still lent: the second text gets a buffer of its own.
    auto two = buffers.fill(second);
    ASSERT_TRUE(two) << two.error();
    EXPECT_NE(one->id, two->id);
    EXPECT_EQ(received(*one), first);
    EXPECT_EQ(received(*two), second);
    EXPECT_EQ(buffers.held(), 2u);

    buffers.give_back(one->id);
    auto three = buffers.fill("[1,2,3]");
    ASSERT_TRUE(three) << three.error();
    EXPECT_EQ(three->id, one->id);
    EXPECT_EQ(received(*three), "[1,2,3]");
    EXPECT_EQ(buffers.held(), 2u);
}

TEST(ReplyBuffers, TheReceiverCanNeitherShrinkNorGrowABuffer)
{
    ReplyBuffers buffers;
    auto lease = buffers.fill(std::string(1000, 'x'));
    ASSERT_TRUE(lease) << lease.error();
    EXPECT_NE(ftruncate(lease->descriptor, 10), 0);
    EXPECT_NE(ftruncate(lease->descriptor, 1 << 30), 0);
    EXPECT_EQ(received(*lease), std::string(1000, 'x'));
}

TEST(ReplyBuffers, ALongerTextReplacesTheFreeBuffersTooSmallForIt)
{
    ReplyBuffers buffers;
    auto small = buffers.fill("small");
    ASSERT_TRUE(small);
    close(small->descriptor);
    buffers.give_back(small->id);
    const std::string longer(3 * 1024 * 1024, 'y');
    auto large = buffers.fill(longer);
    ASSERT_TRUE(large) << large.error();
    EXPECT_NE(large->id, small->id);
    EXPECT_EQ(buffers.held(), 1u);
    EXPECT_EQ(received(*large), longer);
}

TEST(ReplyBuffers, OnlyBuffersGivenBackAndUnusedSinceTheTimeAreFreed)
{
    ReplyBuffers buffers;
    const auto start = ReplyBuffers::Clock::now();
    auto lent = buffers.fill("still lent");
    auto old = buffers.fill("given back long ago");
    auto recent = buffers.fill("given back just now");
    ASSERT_TRUE(lent && old && recent);
    for (const auto* lease : {&*lent, &*old, &*recent})
        close(lease->descriptor);
    buffers.give_back(old->id, start);
    buffers.give_back(recent->id, start + 10s);

    EXPECT_TRUE(buffers.release_unused(start + 5s));
    EXPECT_EQ(buffers.held(), 2u);
    buffers.give_back(lent->id, start + 20s);
    EXPECT_TRUE(buffers.release_unused(start + 15s));
    EXPECT_EQ(buffers.held(), 1u);
    EXPECT_FALSE(buffers.release_unused(start + 25s));
    EXPECT_EQ(buffers.held(), 0u);
}

// The buffer of a list of many megabytes is not held for the next one.
TEST(ReplyBuffers, ABufferLargerThanTheKeptSizeIsFreedOnceGivenBack)
{
    ReplyBuffers buffers;
    const std::string kept_size(ReplyBuffers::largest_kept * 3 / 4, 'k');
    const std::string larger(ReplyBuffers::largest_kept + 1, 'l');
    auto kept = buffers.fill(kept_size);
    auto freed = buffers.fill(larger);
    ASSERT_TRUE(kept && freed);
    EXPECT_EQ(received(*freed), larger);
    close(kept->descriptor);
    EXPECT_EQ(buffers.held(), 2u);

    buffers.give_back(freed->id);
    EXPECT_EQ(buffers.held(), 1u);
    buffers.give_back(kept->id);
    EXPECT_EQ(buffers.held(), 1u);
}

}  // namespace
