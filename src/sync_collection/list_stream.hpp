#pragma once
// A long list's records sent to its caller while the store is still read, so that
// the page parses the first records while the last are loaded (command::Pieces).
// The load writes each record as it reads it, and a piece goes whenever enough are
// written. Only a forecast: the list's answer is still made as always, and the
// caller joins the pieces only when that answer's records are byte for byte the
// text the pieces carried; any other list (records merged, dropped, sorted into
// another order, or a load that failed or stopped) is answered whole.
//
// The load lies several calls below the list, behind each mode's flows, and runs
// on the exchange's thread when there is one: the list makes its stream the one
// the loads on its thread may write to, and an exchange it begins takes it along.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <queue>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "command/command.hpp"
#include "json/write.hpp"

namespace sync_collection {

class ListStream {
public:
    // A piece goes once it holds this much text.
    static constexpr std::size_t default_piece_bytes = 256 * 1024;

    explicit ListStream(command::Pieces pieces, std::size_t piece_bytes = default_piece_bytes);

    // The stream a load on this thread writes to, taken by the first load that
    // asks (a list's later loads are not its answer's); null when none.
    static ListStream* take_for_load();
    static std::shared_ptr<ListStream> of_this_thread();

    // Makes `stream` the one this thread's loads may write to, for its lifetime.
    class Loading {
    public:
        explicit Loading(std::shared_ptr<ListStream> stream);
        Loading(const Loading&) = delete;
        Loading& operator=(const Loading&) = delete;
        ~Loading();

    private:
        std::shared_ptr<ListStream> before_;
    };

    // The next record of the list, as the answer would write it.
    template <class Record>
    void add(const Record& record)
    {
        if (stopped())
            return;
        if (!sent_.empty())
            sent_ += ',';
        json::append_text(sent_, record);
        if (sent_.size() - piece_start_ >= piece_bytes_)
            send_piece();
    }
    // The load read every record: the last piece goes.
    void end();
    // The records read are not the list's: nothing more goes, nothing joins.
    void stop() { stopped_.store(true, std::memory_order_relaxed); }
    bool stopped() const { return stopped_.load(std::memory_order_relaxed); }

    // Tells the caller that `answer` is the pieces joined, when its records
    // (`records`, within it) are the text sent. Called by the list, after the load.
    void join_if_same(std::string_view answer, std::string_view records);

private:
    void send_piece();

    command::Pieces pieces_;
    const std::size_t piece_bytes_;
    std::atomic<bool> taken_{false};
    // Written by the load's thread only; read by the list once `ended_` says the load is done.
    std::string sent_;
    std::size_t piece_start_ = 0;
    std::size_t pieces_sent_ = 0;
    std::atomic<bool> stopped_{false};
    std::atomic<bool> ended_{false};
};

// Writes a load's records to its stream on a thread of its own, as the load
// reads them, so that the load goes on at its own pace, and in the list's order.
// The store reads rows newest written first, which is the list's order for most
// records and not for all (one stored now with an older stamp of its own, say):
// each record waits until `Order` says no row still to come can hold one listed
// ahead of it. The records loaded stay where they are until finish(): the load
// may not move them (no growing past the room it made) while the writer runs.
//
// `Order` has `before(a, b)`, the list's order, and `ahead_of_rows_written_by(
// record, row_stamp)`, whether the record lists ahead of every record whose row
// was written at `row_stamp` or before.
template <class Record, class Order>
class WrittenAlongside {
public:
    WrittenAlongside(ListStream& stream, const Record* records, std::size_t room)
        : stream_(stream)
        , records_(records)
        , row_stamps_(room)
        , writer_([this] { write(); })
    {
    }
    WrittenAlongside(const WrittenAlongside&) = delete;
    WrittenAlongside& operator=(const WrittenAlongside&) = delete;
    ~WrittenAlongside() { finish(false); }

    // Records [0, count) are loaded, each as the list would answer it, the last
    // from a row written at `row_stamp`.
    void loaded(std::size_t count, std::int64_t row_stamp)
    {
        // Past the room made, the writer has been stopped.
        if (count > row_stamps_.size())
            return;
        row_stamps_[count - 1] = row_stamp;
        loaded_.store(count, std::memory_order_release);
        if (count % wake_every == 0)
            loaded_.notify_one();
    }
    // Waits for the writer. With `complete`, every record of the list was loaded
    // and the last piece goes; without, the stream stops.
    void finish(bool complete)
    {
        if (!writer_.joinable())
            return;
        if (!complete)
            stream_.stop();
        loaded_.fetch_or(done, std::memory_order_release);
        loaded_.notify_one();
        writer_.join();
        if (complete)
            stream_.end();
    }

private:
    static constexpr std::size_t wake_every = 32;
    // Set in `loaded_` once the load is done, so that a writer waiting on the count wakes.
    static constexpr std::size_t done = std::size_t{1} << (sizeof(std::size_t) * 8 - 1);

    void write()
    {
        // The records read and not yet written, the one listed first on top.
        auto listed_after = [this](std::size_t a, std::size_t b) { return Order::before(records_[b], records_[a]); };
        std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(listed_after)> waiting(listed_after);
        std::size_t read = 0;
        for (;;) {
            const std::size_t seen = loaded_.load(std::memory_order_acquire);
            const std::size_t count = seen & ~done;
            for (; read < count && !stream_.stopped(); ++read) {
                waiting.push(read);
                while (!waiting.empty() &&
                       Order::ahead_of_rows_written_by(records_[waiting.top()], row_stamps_[read])) {
                    stream_.add(records_[waiting.top()]);
                    waiting.pop();
                }
            }
            if (stream_.stopped())
                return;
            if (seen & done)
                break;
            loaded_.wait(seen, std::memory_order_acquire);
        }
        // Every row is read: the rest in the list's order.
        for (; !waiting.empty(); waiting.pop())
            stream_.add(records_[waiting.top()]);
    }

    ListStream& stream_;
    const Record* records_;
    std::vector<std::int64_t> row_stamps_;
    std::atomic<std::size_t> loaded_{0};
    std::thread writer_;
};

}  // namespace sync_collection
