// A long list goes ahead to the page in pieces while it is read, and the page
// joins them only when they are byte for byte the answer's records: whatever the
// cuts, the joined list is the list; any other list is answered whole.
#include "categories_store/categories.hpp"
#include "devices/collection_device.hpp"
#include "local_store/collection_loader.hpp"
#include "sync_collection/commands.hpp"
#include "sync_collection/list_deadline.hpp"
#include "sync_collection/list_stream.hpp"
#include "sync_collection/list_text.hpp"
#include "sync_collection/list_version.hpp"
#include "tasks_store/tasks.hpp"

#include <gtest/gtest.h>

#include <boost/asio/thread_pool.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Device = devices::Device<tasks_store::TasksPolicy, categories_store::CategoriesPolicy>;

// The page's end: keeps every piece it takes, and takes none from `refused_from` on.
class HeldPieces final : public platform::AnswerPieces {
public:
    explicit HeldPieces(std::size_t refused_from = std::numeric_limits<std::size_t>::max())
        : refused_from_(refused_from)
    {
    }

    bool send(std::string piece) override
    {
        std::lock_guard lock(mutex_);
        if (pieces_.size() >= refused_from_)
            return false;
        pieces_.push_back(std::move(piece));
        return true;
    }
    void join_into(std::string frame) override { frame_ = std::move(frame); }

    std::size_t count() const
    {
        std::lock_guard lock(mutex_);
        return pieces_.size();
    }
    bool joined() const { return frame_.has_value(); }

    // The answer as the page reads it once told to join: the frame with the records
    // of every piece in order, or the records alone when the frame is null.
    json::Value read_as_page() const
    {
        json::Value records = json::Value::array();
        for (const std::string& piece : pieces_)
            for (json::Value& record : json::Value::parse(piece))
                records.push_back(std::move(record));
        json::Value frame = json::Value::parse(*frame_);
        if (frame.is_null())
            return records;
        frame["records"] = std::move(records);
        return frame;
    }

private:
    std::size_t refused_from_;
    // `count` is read while the writer sends: a vector's size read mid-growth is garbage.
    mutable std::mutex mutex_;
    std::vector<std::string> pieces_;
    std::optional<std::string> frame_;
};

records::Task task(int index, std::size_t description = 0)
{
    records::Task made;
    made.id = fmt::format("task-{:04}", index);
    // Strings that hold the text between records, quotes and characters beyond ASCII.
    made.title = fmt::format("}},{{\"id\":\"x\"}}] \\\" Café {}", index);
    made.description = std::string(description, 'd');
    made.createdAt = 1'000'000 - index;
    made.updatedAt = made.createdAt;
    return made;
}

std::vector<records::Task> tasks(int count, std::size_t description = 0)
{
    std::vector<records::Task> made;
    for (int index = 0; index < count; ++index)
        made.push_back(task(index, description));
    return made;
}

// Streams `streamed` in pieces of `piece_bytes`, then offers `answer` (whose records are `listed`).
std::shared_ptr<HeldPieces> stream_then_answer(const std::vector<records::Task>& streamed, std::size_t piece_bytes,
                                               const std::string& answer, const std::string& listed)
{
    auto held = std::make_shared<HeldPieces>();
    sync_collection::ListStream stream(command::Pieces{held}, piece_bytes);
    for (const auto& record : streamed)
        stream.add(record);
    stream.end();
    stream.join_if_same(answer, listed);
    return held;
}

TEST(ListStream, PiecesCutAnywhereJoinIntoTheAnswer)
{
    const auto listed = tasks(40);
    const std::string records = sync_collection::list_reply(listed)->text;
    const std::string versioned = sync_collection::versioned_reply("v7", {records}).text;
    // From a piece for every record to one piece for them all, and every size between.
    for (std::size_t piece_bytes = 1; piece_bytes <= records.size() + 1; piece_bytes += 37) {
        SCOPED_TRACE(piece_bytes);
        auto alone = stream_then_answer(listed, piece_bytes, records, records);
        ASSERT_TRUE(alone->joined());
        EXPECT_EQ(alone->read_as_page(), json::Value::parse(records));
        auto with_version = stream_then_answer(listed, piece_bytes, versioned, records);
        ASSERT_TRUE(with_version->joined());
        EXPECT_EQ(with_version->read_as_page(), json::Value::parse(versioned));
        if (piece_bytes == 1) {
            EXPECT_EQ(alone->count(), listed.size());
        }
    }
}

TEST(ListStream, PiecesThatAreNotTheAnswersRecordsAreNeverJoined)
{
    const auto listed = tasks(12);
    const std::string records = sync_collection::list_reply(listed)->text;
    auto edited = listed;
    edited[5].title += " edited";
    auto reordered = listed;
    std::swap(reordered[3], reordered[4]);
    auto shorter = listed;
    shorter.pop_back();
    auto longer = listed;
    longer.push_back(task(99));
    struct Case {
        const char* name;
        std::vector<records::Task> streamed;
        std::string answer;
    };
    const std::vector<Case> cases{
        {"a record changed after it was sent", edited, records},
        {"records in another order", reordered, records},
        {"a record the answer dropped", longer, records},
        {"a record the answer added", shorter, records},
        {"an answer of what changed", listed, R"({"version":"v2","since":"v1","records":[0,1]})"},
        {"an answer wrapping the records otherwise", listed, R"({"version":"v2","items":)" + records + "}"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        for (std::size_t piece_bytes : {std::size_t{1}, std::size_t{300}, records.size()})
            EXPECT_FALSE(stream_then_answer(each.streamed, piece_bytes, each.answer, records)->joined());
    }
}

// A load's record and the stamp of the row it was read from.
struct ReadRow {
    records::Task record;
    std::int64_t row_stamp;
};

std::vector<records::Task> in_list_order(const std::vector<ReadRow>& rows)
{
    std::vector<records::Task> listed;
    for (const ReadRow& row : rows)
        listed.push_back(row.record);
    std::ranges::stable_sort(listed, tasks_store::Tasks::StreamOrder::before);
    return listed;
}

// What a load written alongside sent for `rows` in the order given (rows newest
// written first, as the store reads them): the records as the page joins them, or
// nothing when the pieces were not the list; and how many went ahead of the last
// row, once `awaited` had or the writer was given a minute.
struct Written {
    std::optional<json::Value> joined;
    std::size_t ahead_of_last_row = 0;
};

Written write_alongside(const std::vector<ReadRow>& rows, std::size_t awaited = 0)
{
    using Order = tasks_store::Tasks::StreamOrder;
    const std::string records_text = sync_collection::list_reply(in_list_order(rows))->text;

    auto held = std::make_shared<HeldPieces>();
    sync_collection::ListStream stream(command::Pieces{held}, 1);
    std::vector<records::Task> loaded;
    loaded.reserve(rows.size());
    Written written;
    {
        sync_collection::WrittenAlongside<records::Task, Order> writing(stream, loaded.data(), loaded.capacity());
        for (const ReadRow& row : rows) {
            if (loaded.size() + 1 == rows.size()) {
                const auto deadline = std::chrono::steady_clock::now() + 60s;
                while (held->count() < awaited && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(1ms);
                written.ahead_of_last_row = held->count();
            }
            loaded.push_back(row.record);
            writing.loaded(loaded.size(), row.row_stamp);
        }
        writing.finish(true);
    }
    stream.join_if_same(records_text, records_text);
    if (held->joined())
        written.joined = held->read_as_page();
    EXPECT_EQ(json::Value::parse(records_text).size(), rows.size());
    return written;
}

std::vector<ReadRow> newest_written_first(std::vector<ReadRow> rows)
{
    std::ranges::stable_sort(rows, [](const ReadRow& a, const ReadRow& b) { return a.row_stamp > b.row_stamp; });
    return rows;
}

json::Value as_page_reads(const std::vector<records::Task>& listed)
{
    return json::Value::parse(sync_collection::list_reply(listed)->text);
}

// Each task saved in turn, its row written in the millisecond it was stamped.
std::vector<ReadRow> saved_in_turn(int count)
{
    std::vector<ReadRow> rows;
    for (int index = 0; index < count; ++index) {
        records::Task made = task(index);
        made.updatedAt = 1'000'000 - 10 * index;
        rows.push_back({made, made.updatedAt});
    }
    return newest_written_first(rows);
}

TEST(ListStream, TheRecordsGoInTheListsOrderWhateverOrderTheirRowsAreReadIn)
{
    // Every record but the last two is known to list ahead of the last row; the
    // writer may not have looked at the last few rows yet.
    constexpr int count = 200;
    constexpr std::size_t ahead = count / 2;
    {
        SCOPED_TRACE("rows in the list's order");
        const auto rows = saved_in_turn(count);
        const Written written = write_alongside(rows, ahead);
        ASSERT_TRUE(written.joined);
        EXPECT_EQ(*written.joined, as_page_reads(in_list_order(rows)));
        EXPECT_GE(written.ahead_of_last_row, ahead);
    }
    // A task stored just now with stamps of its own from long ago (as an import
    // stores it) is read first, whatever its place in the list; the records go
    // ahead as before.
    for (int place = 0; place <= count; ++place) {
        SCOPED_TRACE(fmt::format("a task read first, listed at {}", place));
        auto rows = saved_in_turn(count);
        records::Task old = task(90);
        old.updatedAt = place < count ? in_list_order(rows)[place].updatedAt + 5 : 1;
        rows.insert(rows.begin(), {old, 2'000'000});
        const Written written = write_alongside(rows, ahead);
        ASSERT_TRUE(written.joined);
        EXPECT_EQ(*written.joined, as_page_reads(in_list_order(rows)));
        EXPECT_EQ(in_list_order(rows)[place].id, old.id);
        EXPECT_GE(written.ahead_of_last_row, ahead);
    }
    // Rows written in any order, some at once, each after its task was stamped.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(fmt::format("written in a random order, round {}", round));
        std::vector<ReadRow> rows;
        const int size = std::uniform_int_distribution(1, 40)(random);
        for (int index = 0; index < size; ++index) {
            records::Task made = task(index);
            made.updatedAt = std::uniform_int_distribution(0, 30)(random);
            rows.push_back({made, made.updatedAt + std::uniform_int_distribution(0, 20)(random)});
        }
        const Written written = write_alongside(newest_written_first(rows));
        ASSERT_TRUE(written.joined);
        EXPECT_EQ(*written.joined, as_page_reads(in_list_order(rows)));
    }
    {
        // A chunked object, read after every row, that lists last.
        SCOPED_TRACE("a chunked object read last");
        auto rows = saved_in_turn(count);
        records::Task chunked = task(91);
        chunked.updatedAt = 0;
        rows.push_back({chunked, local_store::row_stamp_unknown});
        const Written written = write_alongside(rows);
        ASSERT_TRUE(written.joined);
        EXPECT_EQ(*written.joined, as_page_reads(in_list_order(rows)));
    }
}

TEST(ListStream, AStreamStoppedOrRefusedOnTheWayIsNeverJoined)
{
    const auto listed = tasks(12);
    const std::string records = sync_collection::list_reply(listed)->text;
    for (std::size_t refused_from : {0, 1, 5}) {
        SCOPED_TRACE(refused_from);
        auto held = std::make_shared<HeldPieces>(refused_from);
        sync_collection::ListStream stream(command::Pieces{held}, 200);
        for (const auto& record : listed)
            stream.add(record);
        stream.end();
        stream.join_if_same(records, records);
        EXPECT_FALSE(held->joined());
        EXPECT_LE(held->count(), refused_from);
    }
    for (std::size_t stopped_after : {0, 6, 11}) {
        SCOPED_TRACE(stopped_after);
        auto held = std::make_shared<HeldPieces>();
        sync_collection::ListStream stream(command::Pieces{held}, 200);
        for (std::size_t index = 0; index < listed.size(); ++index) {
            if (index == stopped_after)
                stream.stop();
            stream.add(listed[index]);
        }
        stream.end();
        stream.join_if_same(records, records);
        EXPECT_FALSE(held->joined());
    }
    // A load that never ended (it failed) joins nothing either.
    auto held = std::make_shared<HeldPieces>();
    sync_collection::ListStream unended(command::Pieces{held}, 200);
    for (const auto& record : listed)
        unended.add(record);
    unended.join_if_same(records, records);
    EXPECT_FALSE(held->joined());
}

// Long enough for several pieces of the program's own size.
constexpr int listed_tasks = 14;
constexpr std::size_t description_bytes = 60 * 1024;

json::Value stored_task(int index, std::int64_t updated_at)
{
    return {{"id", fmt::format("task-{:04}", index)},
            {"title", fmt::format("Task {} ☕", index)},
            {"description", std::string(description_bytes, 'd')},
            {"createdAt", 1},
            {"updatedAt", updated_at}};
}

void fill(Device& device)
{
    for (int index = 0; index < listed_tasks; ++index)
        (void)device.invoke("task_save", {{"task", stored_task(index, 1000 + index)}});
}

struct ListCase {
    const char* name;
    json::Value args;
    std::function<void(Device&)> before;
    bool joined;
};

TEST(ListStream, AListGoesAheadInPiecesOnlyWhenItsWholeAnswerIsNewAndEqualsThem)
{
    auto ask_kept = [](Device& device) {
        auto first = device.invoke_text("tasks_list", {{sync_collection::unchanged_since_key, ""}});
        EXPECT_TRUE(first) << first.error();
        return first ? json::Value::parse(*first).at("version").get<std::string>() : std::string();
    };
    const std::vector<ListCase> cases{
        {"the records alone", json::Value::object(), nullptr, true},
        {"the first list of a page that keeps it", {{sync_collection::unchanged_since_key, ""}}, nullptr, true},
        // Stored last but listed among the oldest: the load reads it first.
        {"a record whose row is newer than its order in the list", json::Value::object(),
         [](Device& device) {
             (void)device.invoke("task_save", {{"task", stored_task(90, 2)}});
         },
         true},
        {"records stored in an order unlike the list's", json::Value::object(),
         [](Device& device) {
             for (int index : {3, 9, 1, 12})
                 (void)device.invoke("task_save", {{"task", stored_task(index, 2000 + (index * 7) % 5)}});
         },
         true},
        {"a record deleted", json::Value::object(),
         [](Device& device) {
             (void)device.invoke("task_delete", {{"id", "task-0003"}});
         },
         true},
    };
    for (bool within_deadline : {false, true}) {
        for (const ListCase& each : cases) {
            SCOPED_TRACE(fmt::format("{}{}", each.name, within_deadline ? ", within the deadline" : ""));
            Device device;
            boost::asio::thread_pool pool{1};
            if (within_deadline)
                device.state().manage(std::make_shared<sync_collection::ListDeadline>(pool.get_executor(), 10min));
            device.state().manage(std::make_shared<sync_collection::GivenAnswers>());
            fill(device);
            if (each.before)
                each.before(device);
            const auto plain = device.invoke_text("tasks_list", each.args);
            ASSERT_TRUE(plain) << plain.error();
            auto held = std::make_shared<HeldPieces>();
            const auto answer = device.invoke_text("tasks_list", each.args, held);
            ASSERT_TRUE(answer) << answer.error();
            EXPECT_EQ(held->joined(), each.joined);
            if (held->joined()) {
                EXPECT_GT(held->count(), 2u);
                EXPECT_EQ(held->read_as_page(), json::Value::parse(*answer));
            }
            // The answer itself is always the whole list, as a caller without pieces gets it.
            EXPECT_EQ(json::Value::parse(*answer).is_array() ? json::Value::parse(*answer)
                                                             : json::Value::parse(*answer).at("records"),
                      json::Value::parse(*plain).is_array() ? json::Value::parse(*plain)
                                                            : json::Value::parse(*plain).at("records"));
        }
    }
    // A page that keeps an answer is sent what changed, never pieces.
    Device device;
    device.state().manage(std::make_shared<sync_collection::GivenAnswers>());
    fill(device);
    const std::string version = ask_kept(device);
    (void)device.invoke("task_save", {{"task", stored_task(0, 5000)}});
    auto held = std::make_shared<HeldPieces>();
    const auto changed = device.invoke_text("tasks_list", {{sync_collection::unchanged_since_key, version}}, held);
    ASSERT_TRUE(changed) << changed.error();
    EXPECT_EQ(held->count(), 0u);
    EXPECT_FALSE(held->joined());
    EXPECT_TRUE(json::Value::parse(*changed).contains("since"));
}

}  // namespace
