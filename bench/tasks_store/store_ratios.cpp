// The store's speed as ratios measured in one run, each against its own
// baseline, so that the machine's speed cancels out:
//   - task_save at the largest collection against task_save at 1,000 tasks
//     (a save must not grow with the collection; goal at most 1.5), and a save's
//     99th percentile over its median (goal at most 2), and the durable syncs
//     (fsync, fdatasync) a save costs (goal 1); every save's answer is read and its
//     edit read back; no other connection to the file is open meanwhile, as in the
//     program; beside them, one durable SQLite insert after each save, whose own
//     spread is the disk's, and the floor of the save's;
//   - tasks_list against the store's own load of the same collection, at each
//     size (goal at most 1.25);
//   - the load against the bare AEAD opening of the same rows, held in memory as
//     binary, one after another on one thread, with and without reading each as a
//     task into a list of them all, as the load hands them over (goal at most 1.1
//     with reading), by the clock and by the process's CPU time, so that threads
//     the load spreads its work over are counted; and, with no goal, against the
//     same with each task dropped as soon as it is read (which keeps reusing the
//     same few allocations, unlike any load), and against the serial row read,
//     AEAD and parse of the same rows, the least any load of the stored form does;
//     and the load's row read alone (the rows stepped through in list order and
//     their columns read, nothing opened) against the same baseline, the share
//     of the load that no change to the opening or the parsing takes away.
// `--short` runs small sizes and few repetitions, only to show that it still
// works; the figures are those of the full run.
#include "local_store/collection_loader.hpp"
#include "local_store/vault.hpp"
#include "sqlite/statement.hpp"
#include "support/offline_install.hpp"
#include "support/paired_ratio.hpp"
#include "support/sample_records.hpp"
#include "support/sync_count.hpp"
#include "sync_collection/commands.hpp"
#include "tasks_store/tasks.hpp"

#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "store_ratios: %s\n", what.c_str());
    std::exit(1);
}

template <class T>
T need(std::expected<T, std::string> value, const char* what)
{
    if (!value)
        fail(std::string(what) + ": " + value.error());
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

// One installation, signed out and offline, holding `size` tasks.
class Installation {
public:
    explicit Installation(int size)
        : size_(size)
    {
        need(tasks_store::run_tasks_migrations(install_.store()), "migrations");
        bench::store_sample_tasks(install_.store(), size_, bench::Outbox::queued);
        // The log of the filling is the filling's cost, not the saves'.
        need(install_.store().connection().execute("PRAGMA wal_checkpoint(TRUNCATE)"), "checkpoint");
    }

    int size() const { return size_; }
    void close_store() { install_.close_store(); }
    std::filesystem::path folder() const { return install_.context().data_folder; }

    command::CommandReply run(std::string_view name, const json::Value& args)
    {
        static const auto entries = sync_collection::collection_commands<tasks_store::TasksPolicy>();
        return install_.run(entries, name, args);
    }

    std::vector<records::Task> load()
    {
        return need(local_store::load_collection<tasks_store::TasksPolicy>(install_.store(), "tasks"), "load");
    }

    // The rows as the AEAD takes them: nonce, sealed bytes and associated data,
    // copied from the store once, outside any timing.
    struct Sealed {
        std::vector<unsigned char> nonce, sealed;
        std::string associated_data;
    };
    std::vector<Sealed> sealed_rows()
    {
        auto select = need(install_.store().connection().prepare(
                               "SELECT object_id, nonce, ciphertext FROM sync_objects WHERE collection = 'tasks'"),
                           "select");
        std::vector<Sealed> rows;
        while (need(select.step(), "step")) {
            std::string id = need(select.text(0), "id");
            rows.push_back({binary(need(select.blob_view(1), "nonce")), binary(need(select.blob_view(2), "sealed")),
                            "tasks:" + id + ":schema-1:key-1"});
        }
        return rows;
    }
    local_store::VaultKey key() { return *need(install_.store().vault_key(), "key"); }

    // What any load of this store does at the least, serially: each row read
    // from SQLite and opened, the plaintext read as a task. Not a goal's baseline: it shows how much of the load the
    // stored form and the row read themselves cost.
    std::function<void()> read_and_open_rows()
    {
        return [this, key = key()] {
            auto select = need(install_.store().connection().prepare(
                                   "SELECT object_id, nonce, ciphertext FROM sync_objects WHERE collection = 'tasks'"),
                               "select");
            std::string plaintext;
            local_store::DecryptBuffers buffers;
            while (need(select.step(), "step")) {
                plaintext.clear();
                need(local_store::decrypt_object_payload_into(key, "tasks", need(select.text_view(0), "id"),
                                                              need(select.blob_view(1), "nonce"),
                                                              need(select.blob_view(2), "sealed"), plaintext, buffers),
                     "decrypt");
                need(tasks_store::TasksPolicy::parse(plaintext), "parse");
            }
        };
    }

    // The rows as the load reads them from SQLite, in list order, every column
    // it reads viewed where SQLite holds it; nothing opened or parsed.
    std::function<void()> read_rows_in_list_order()
    {
        return [this] {
            auto select =
                need(install_.store().connection().prepare(
                         "SELECT object_id, nonce, ciphertext, chunk_metadata, deleted FROM sync_objects "
                         "WHERE collection = 'tasks' ORDER BY client_updated_at DESC, updated_at DESC, object_id"),
                     "select");
            std::size_t bytes = 0;
            while (need(select.step(), "step")) {
                bytes += need(select.text_view(0), "id").size() + need(select.blob_view(1), "nonce").size() +
                         need(select.blob_view(2), "sealed").size();
                if (need(select.optional_text(3), "chunk metadata") || need(select.boolean(4), "deleted"))
                    fail("a sample task stored chunked or deleted");
            }
            if (bytes == 0)
                fail("no rows read");
        };
    }

private:
    static std::vector<unsigned char> binary(std::string_view bytes) { return {bytes.begin(), bytes.end()}; }

    int size_;
    bench::OfflineInstall install_{"store-ratios"};
};

// Signed out, a save stores and queues its task and then answers that the push needs
// a sign-in; any other answer means the save did not do its work.
constexpr std::string_view stored_but_signed_out = "Sign in to cloud sync first";

void check_saved(const command::CommandReply& reply)
{
    if (!reply && reply.error() != stored_but_signed_out)
        fail("task_save: " + reply.error());
}

// The least a durable save can cost on this disk: one insert of a row of about
// a task's sealed size, in a transaction of its own, into a file in WAL mode,
// synced by SQLite inside the commit.
class DurableInsert {
public:
    explicit DurableInsert(const std::filesystem::path& folder)
        : connection_(
              need(sqlite::Connection::open(folder / "durable-insert.sqlite3", sqlite::CommitSync::inside_the_commit),
                   "baseline file"))
    {
        need(connection_.execute("CREATE TABLE IF NOT EXISTS rows (id INTEGER PRIMARY KEY, body BLOB NOT NULL)"),
             "baseline table");
    }
    void operator()()
    {
        auto insert = need(connection_.prepare("INSERT INTO rows (body) VALUES (randomblob(600))"), "baseline insert");
        need(insert.run(), "baseline insert");
    }

private:
    sqlite::Connection connection_;
};

struct Saves {
    std::vector<double> times;
    std::vector<double> baseline_times;  // of the durable insert, each after a save
    double syncs_per_save = 0;
};

// task_saves that each rewrite a task in the middle of the collection, each
// followed by the baseline's durable insert.
Saves saves(Installation& installation, int repetitions)
{
    Saves saves;
    std::vector<records::Task> edited;
    installation.close_store();
    DurableInsert insert(installation.folder());
    // One save first, as the program's first after it starts: it opens the
    // store's connection, and the log starts over, which syncs its header once
    // (as after every checkpoint, once in about a thousand pages).
    check_saved(installation.run("task_save", json::Value{{"task", json::to_value(bench::sample_task(0))}}));
    insert();
    std::uint64_t syncs = 0;
    for (int i = 0; i < repetitions; ++i) {
        auto task = bench::sample_task(installation.size() / 2 + i);
        task.title = "Edited " + std::to_string(i);
        json::Value args{{"task", json::to_value(task)}};
        const auto syncs_before = bench::durable_syncs();
        saves.times.push_back(bench::time_ms([&] { check_saved(installation.run("task_save", args)); }));
        syncs += bench::durable_syncs() - syncs_before;
        saves.baseline_times.push_back(bench::time_ms(std::ref(insert)));
        edited.push_back(std::move(task));
    }
    saves.syncs_per_save = static_cast<double>(syncs) / repetitions;
    auto stored = installation.load();
    for (const auto& task : edited) {
        auto found = std::ranges::find(stored, task.id, &records::Task::id);
        if (found == stored.end() || found->title != task.title)
            fail("a save's edit is not in the store: " + task.id);
    }
    return saves;
}

void list(Installation& installation)
{
    auto reply = installation.run("tasks_list", json::Value::object());
    if (!reply)
        fail("tasks_list: " + reply.error());
}

void load(Installation& installation)
{
    if (installation.load().size() != static_cast<std::size_t>(installation.size()))
        fail("the load lost tasks");
}

// What the baseline does with each plaintext it opens.
enum class Reading {
    none,  // only opened
    discard,  // read as a task, which is then dropped
    keep,  // read as a task into a list of them all, as the load hands them over
};

// The least the load must do: open each row with the AEAD, one after another on one
// thread into one reused buffer and, as `reading` says, read each plaintext as a task.
std::function<void()> open_rows(Installation& installation, Reading reading)
{
    return [rows = installation.sealed_rows(), key = installation.key(), reading] {
        std::string plaintext;
        std::vector<records::Task> tasks;
        if (reading == Reading::keep)
            tasks.reserve(rows.size());
        for (const auto& row : rows) {
            plaintext.resize(row.sealed.size() - local_store::tag_size);
            unsigned long long opened = 0;
            if (crypto_aead_xchacha20poly1305_ietf_decrypt(
                    reinterpret_cast<unsigned char*>(plaintext.data()), &opened, nullptr, row.sealed.data(),
                    row.sealed.size(), reinterpret_cast<const unsigned char*>(row.associated_data.data()),
                    row.associated_data.size(), row.nonce.data(), key.data()) != 0)
                fail("a row the AEAD does not open");
            plaintext.resize(opened);
            if (reading == Reading::discard)
                need(tasks_store::TasksPolicy::parse(plaintext), "parse");
            else if (reading == Reading::keep)
                tasks.push_back(need(tasks_store::TasksPolicy::parse(plaintext), "parse"));
        }
    };
}

void report(const std::string& what, double measured, double baseline, double ratio, double goal)
{
    std::printf("%-44s %9.3f ms / %9.3f ms = %5.2f  (goal <= %.2f)%s\n", what.c_str(), measured, baseline, ratio, goal,
                ratio <= goal ? "" : "  ABOVE GOAL");
}

// A figure measured for comparison, with no goal of its own.
void inform(const std::string& what, double measured, double baseline)
{
    std::printf("%-44s %9.3f ms / %9.3f ms = %5.2f\n", what.c_str(), measured, baseline, measured / baseline);
}

void report(const std::string& what, const bench::PairedTimes& times, double goal)
{
    report(what, times.measured_ms, times.baseline_ms, times.ratio, goal);
    std::printf("%-44s the pairs' ratios: quartiles %.2f to %.2f\n", "", times.ratio_low, times.ratio_high);
}

// The same pairs by the process's CPU time.
void report_cpu(const std::string& what, const bench::PairedTimes& times, double goal)
{
    report(what + ", CPU", times.measured_cpu_ms, times.baseline_cpu_ms, times.cpu_ratio, goal);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool short_run = bench::take_short_flag(argc, argv);
    const std::vector<int> sizes = short_run ? std::vector<int>{100, 1'000} : std::vector<int>{1'000, 10'000, 100'000};
    const int save_count = short_run ? 5 : 41;
    const int lists = short_run ? 3 : 15;

    std::vector<double> save_medians;
    std::vector<double> all_saves, all_inserts;
    for (int size : sizes) {
        Installation installation(size);
        auto saved = saves(installation, save_count);
        save_medians.push_back(bench::median(saved.times));
        all_saves.insert(all_saves.end(), saved.times.begin(), saved.times.end());
        all_inserts.insert(all_inserts.end(), saved.baseline_times.begin(), saved.baseline_times.end());
        const std::string tasks = std::to_string(size) + " tasks";
        std::printf("%-44s %9.2f  (goal 1)%s\n", ("durable syncs per task_save, " + tasks).c_str(),
                    saved.syncs_per_save, saved.syncs_per_save <= 1 ? "" : "  ABOVE GOAL");
        auto list_once = [&] { list(installation); };
        auto load_once = [&] { load(installation); };
        report("tasks_list vs load, " + tasks, bench::paired_ratio(lists, list_once, load_once), 1.25);
        report("load vs AEAD on binary rows, " + tasks,
               bench::paired_ratio(lists, load_once, open_rows(installation, Reading::none)), 3.0);
        auto with_parse = bench::paired_ratio(lists, load_once, open_rows(installation, Reading::keep));
        report("load vs AEAD and parse, " + tasks, with_parse, 1.1);
        report_cpu("load vs AEAD and parse, " + tasks, with_parse, 1.1);
        auto dropped = bench::paired_ratio(lists, load_once, open_rows(installation, Reading::discard));
        inform("load vs AEAD and parse dropped, " + tasks + ", CPU", dropped.measured_cpu_ms, dropped.baseline_cpu_ms);
        auto floor = bench::paired_ratio(lists, load_once, installation.read_and_open_rows());
        inform("load vs row read, AEAD, parse, " + tasks, floor.measured_ms, floor.baseline_ms);
        auto read_alone =
            bench::paired_ratio(lists, installation.read_rows_in_list_order(), open_rows(installation, Reading::keep));
        inform("row read alone vs AEAD and parse, " + tasks, read_alone.measured_ms, read_alone.baseline_ms);
        inform("row read alone vs AEAD and parse, " + tasks + ", CPU", read_alone.measured_cpu_ms,
               read_alone.baseline_cpu_ms);
    }
    report("task_save at " + std::to_string(sizes.back()) + " vs " + std::to_string(sizes.front()) + " tasks",
           save_medians.back(), save_medians.front(), save_medians.back() / save_medians.front(), 1.5);
    const double p99 = bench::quantile(all_saves, 0.99), save_median = bench::median(all_saves);
    report("task_save p99 vs median", p99, save_median, p99 / save_median, 2.0);
    // The disk's own spread, measured beside the saves: the floor of the figure above.
    const double insert_p99 = bench::quantile(all_inserts, 0.99), insert_median = bench::median(all_inserts);
    inform("durable insert p99 vs median", insert_p99, insert_median);
    inform("task_save median vs durable insert median", save_median, insert_median);
    return 0;
}
