/*
 * Checks that a connection can leave the checkpointing of its write-ahead log to someone else. A
 * commit that brings the log to the threshold calls log_grew instead of copying the log itself.
 * One test notes those calls and leaves the file alone; the others let BackgroundCheckpoints do
 * the work and poll its done count.
 */
#include "sqlite/background_checkpoints.hpp"
#include "sqlite/connection.hpp"
#include "sqlite/statement.hpp"

#include <gtest/gtest.h>

#include "temporary_folder/temporary_folder.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records what a connection hands off, and checkpoints nothing.
struct NotedHandoffs final : sqlite::CheckpointHandoff {
    void log_grew(const char*, int pages) override { noted.push_back(pages); }
    std::vector<int> noted;
};

class BackgroundCheckpointsTest : public ::testing::Test {
protected:
    temporary_folder::TemporaryFolder temporary_{"zintra-checkpoints"};  // removed after the teardown

    void SetUp() override
    {
        folder_ = temporary_.path();
        file_ = folder_ / "test.sqlite3";
        connection_ = std::move(*sqlite::Connection::open(file_));
        ASSERT_TRUE(connection_->execute("CREATE TABLE rows (body BLOB NOT NULL)"));
    }
    void TearDown() override { connection_.reset(); }

    // One transaction that adds about `pages` pages to the log.
    void commit_pages(int pages)
    {
        // The recursive query counts from 1 to the bound value and adds one row for each. A
        // 3500-byte body nearly fills a page of SQLite's default 4096 bytes, so rows and pages
        // come out about equal.
        auto insert = connection_->prepare("INSERT INTO rows (body) SELECT randomblob(3500) FROM "
                                           "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                           "WHERE i < ?1) SELECT i FROM n)");
        ASSERT_TRUE(insert);
        ASSERT_TRUE(insert->bind_all(std::int64_t{pages}));
        ASSERT_TRUE(insert->run());
    }

    std::uintmax_t file_size() const { return std::filesystem::file_size(file_); }

    std::filesystem::path folder_, file_;
    std::optional<sqlite::Connection> connection_;
};

TEST_F(BackgroundCheckpointsTest, ACommitThatFillsTheLogLeavesItsCheckpointToTheHandoff)
{
    NotedHandoffs handoffs;
    connection_->hand_off_checkpoints(handoffs);
    const auto before = file_size();
    // Ten pages stay below the threshold and must hand off nothing; the larger commit that follows
    // crosses it in one step.
    commit_pages(10);
    EXPECT_TRUE(handoffs.noted.empty());
    commit_pages(sqlite::CheckpointHandoff::threshold);
    ASSERT_EQ(handoffs.noted.size(), 1u);
    // The count is that of the whole log, which may be more than the threshold.
    EXPECT_GE(handoffs.noted[0], sqlite::CheckpointHandoff::threshold);
    // Left alone, SQLite would have copied the log into the file in this commit.
    EXPECT_EQ(file_size(), before);
}

TEST_F(BackgroundCheckpointsTest, TheLogIsCopiedIntoTheFileOnceOnTheCheckpointThread)
{
    sqlite::BackgroundCheckpoints checkpoints;
    connection_->hand_off_checkpoints(checkpoints);
    const auto before = file_size();
    commit_pages(sqlite::CheckpointHandoff::threshold + 10);
    // Commits that land before the log starts over ask nothing more until it has grown again as much.
    for (int i = 0; i < 20; ++i)
        commit_pages(1);
    // A generous limit, so that a checkpoint that never comes fails the test instead of hanging
    // it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (checkpoints.done() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_GE(checkpoints.done(), 1u);
    // At least the bodies of a thousand rows, 3,500,000 bytes, must have moved from the log into
    // the file.
    EXPECT_GT(file_size(), before + 1000u * 3500u);
    // The twenty small commits must not have asked for a second checkpoint.
    EXPECT_EQ(checkpoints.done(), 1u);
}

TEST_F(BackgroundCheckpointsTest, AFileRemovedBeforeItsCheckpointIsNotMadeAgain)
{
    {
        sqlite::BackgroundCheckpoints checkpoints;
        // Asks directly for a file that was never there, which looks the same as one removed in
        // time. An ordinary SQLite open would create it.
        checkpoints.log_grew((folder_ / "gone.sqlite3").c_str(), sqlite::CheckpointHandoff::threshold);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (checkpoints.done() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        // The request counts as done even though there was nothing to copy.
        EXPECT_EQ(checkpoints.done(), 1u);
    }
    EXPECT_FALSE(std::filesystem::exists(folder_ / "gone.sqlite3"));
}

}  // namespace
