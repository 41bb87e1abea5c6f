/*
 * Checks that compressed text comes back byte for byte, whatever it holds, and that a long list of
 * similar records shrinks to under a tenth.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "compressed_text/compressed_text.hpp"

namespace {

// The seed is fixed, so each run tests the same bytes and a failure can be repeated.
std::string random_bytes(std::size_t size)
{
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// Builds a JSON array whose records differ only in their number and times, the kind of repetition
// that compresses well. A count of 0 gives "[]".
std::string task_list(int count)
{
    std::string text = "[";
    for (int index = 0; index < count; ++index) {
        text += index == 0 ? "" : ",";
        text += R"({"id":"task-)" + std::to_string(index) + R"(","title":"Sample task )" + std::to_string(index) +
                R"(","description":"","status":"todo","energyLevel":"medium","createdAt":)" +
                std::to_string(1'700'000'000'000 + index) + R"(,"updatedAt":)" +
                std::to_string(1'700'000'000'000 + index) + R"(,"tags":["errand"]})";
    }
    return text + "]";
}

TEST(CompressedText, GivesBackEveryTextExactly)
{
    // The length 6 is given because the literal would otherwise end at its first zero byte. The
    // random text is 3 << 20 bytes, or 3 MiB.
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"empty", ""},
        {"one character", "a"},
        {"zero bytes within", std::string("a\0b\0\0c", 6)},
        {"bytes that do not compress", random_bytes(3 << 20)},
        {"a list of records", task_list(20'000)},
    };
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        auto kept = compressed_text::CompressedText::of(text);
        ASSERT_TRUE(kept) << kept.error();
        EXPECT_EQ(kept->size(), text.size());
        auto back = kept->text();
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, text);
    }
}

// What keeping a list compressed is for: a fraction of its text's memory.
TEST(CompressedText, KeepsAListOfRecordsInATenthOfItsSize)
{
    const std::string text = task_list(20'000);
    auto kept = compressed_text::CompressedText::of(text);
    ASSERT_TRUE(kept) << kept.error();
    // Multiplying avoids the rounding of an integer division.
    EXPECT_LT(kept->compressed_size() * 10, text.size());
}

}  // namespace
