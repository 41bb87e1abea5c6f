#include "local_store/shared_writer.hpp"

#include <chrono>

namespace local_store {

std::expected<void, std::string> SharedWriter::begin_turn()
{
    {
        std::unique_lock lock(state_);
        ++waiting_;
        // A turn handed over while this run waited is taken even at the deadline.
        const bool free = turn_free_.wait_for(lock, sqlite::Connection::busy_timeout, [&] { return !turn_taken_; });
        --waiting_;
        if (!free)
            return std::unexpected(std::string("database is locked"));
        turn_taken_ = true;
        if (open_) {
            ++open_->turns;
            return {};
        }
    }
    // The first turn of a batch opens its transaction, waiting for other
    // processes' writes as any connection does.
    if (auto begun = connection_.execute("BEGIN IMMEDIATE"); !begun) {
        std::lock_guard lock(state_);
        turn_taken_ = false;
        turn_free_.notify_one();
        return begun;
    }
    std::lock_guard lock(state_);
    open_ = std::make_shared<Batch>();
    open_->turns = 1;
    return {};
}

std::size_t SharedWriter::runs_waiting()
{
    std::lock_guard lock(state_);
    return waiting_;
}

std::expected<void, std::string> SharedWriter::end_turn(bool kept)
{
    std::shared_ptr<Batch> batch;
    bool handed_over = false;
    {
        std::lock_guard lock(state_);
        batch = open_;
        // Whoever takes the turn next writes into the same transaction and
        // ends its own turn the same way, so the last of them commits.
        // That is worth a wait only while an earlier batch's log is being
        // synced: with no sync running, this batch commits now, and the runs
        // waiting write the next one while its sync runs. So a batch grows
        // for as long as the disk takes to sync, and a run never waits for
        // turns behind it that a sync of its own would have overlapped.
        // A transaction SQLite rolled back as a whole (a full disk, say) is
        // not handed over: its commit fails, and so every turn of it learns.
        handed_over =
            waiting_ > 0 && syncs_running_ > 0 && batch->turns < max_turns_per_commit && connection_.in_transaction();
        if (handed_over) {
            turn_taken_ = false;
            turn_free_.notify_one();
        } else {
            open_.reset();
        }
    }
    if (!handed_over)
        publish(*batch, commit_and_sync());
    if (!kept)
        return {};
    std::unique_lock lock(state_);
    committed_.wait(lock, [&] { return batch->done; });
    return batch->outcome;
}

std::expected<void, std::string> SharedWriter::commit_and_sync()
{
    auto committed = commit();
    std::function<void()> before_sync;
    {
        std::lock_guard lock(state_);
        turn_taken_ = false;
        turn_free_.notify_one();
        if (!committed)
            return committed;
        ++syncs_running_;
        before_sync = before_each_sync_;
    }
    if (before_sync)
        before_sync();
    auto synced = log_.sync();
    std::lock_guard lock(state_);
    --syncs_running_;
    return synced;
}

void SharedWriter::before_each_sync(std::function<void()> hook)
{
    std::lock_guard lock(state_);
    before_each_sync_ = std::move(hook);
}

std::expected<void, std::string> SharedWriter::commit()
{
    auto committed = connection_.execute("COMMIT");
    // A failed commit may leave the transaction open; nothing of it is kept.
    if (!committed && connection_.in_transaction())
        (void)connection_.execute("ROLLBACK");
    return committed;
}

void SharedWriter::publish(Batch& batch, std::expected<void, std::string> outcome)
{
    {
        std::lock_guard lock(state_);
        batch.outcome = std::move(outcome);
        batch.done = true;
    }
    committed_.notify_all();
}

}  // namespace local_store
