// The store's speed as ratios measured in one run, each against its own
// baseline, so that the machine's speed cancels out:
//   - task_save at the largest collection against task_save at 1,000 tasks
//     (a save must not grow with the collection; goal at most 1.5);
//   - tasks_list against the store's own load of the same collection, at each
//     size (goal at most 1.25);
//   - the load against decrypting the same rows held in memory, at each size
//     (goal at most 3).
// `--short` runs small sizes and few repetitions, only to show that it still
// works; the figures are those of the full run.
#include "local_store/collection_loader.hpp"
#include "local_store/vault.hpp"
#include "sqlite/statement.hpp"
#include "support/offline_install.hpp"
#include "support/paired_ratio.hpp"
#include "support/sample_records.hpp"
#include "sync_collection/commands.hpp"
#include "tasks_store/tasks.hpp"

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
    }

    int size() const { return size_; }

    command::CommandReply run(std::string_view name, const json::Value& args)
    {
        static const auto entries = sync_collection::collection_commands<tasks_store::TasksPolicy>();
        return install_.run(entries, name, args);
    }

    std::size_t load()
    {
        auto tasks = need(local_store::load_collection<tasks_store::TasksPolicy>(install_.store(), "tasks"), "load");
        return tasks.size();
    }

    // The rows' texts, read once into memory.
    struct Sealed {
        std::string id, nonce, ciphertext;
    };
    std::vector<Sealed> sealed_rows()
    {
        auto select = need(install_.store().connection().prepare(
                               "SELECT object_id, nonce, ciphertext FROM sync_objects WHERE collection = 'tasks'"),
                           "select");
        std::vector<Sealed> rows;
        while (need(select.step(), "step"))
            rows.push_back({need(select.text(0), "id"), need(select.text(1), "nonce"), need(select.text(2), "text")});
        return rows;
    }
    local_store::VaultKey key() { return *need(install_.store().vault_key(), "key"); }

private:
    int size_;
    bench::OfflineInstall install_{"store-ratios"};
};

// The median time of one task_save that rewrites a task in the middle of the collection.
double save_ms(Installation& installation, int repetitions)
{
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        auto task = bench::sample_task(installation.size() / 2 + i);
        task.title = "Edited " + std::to_string(i);
        json::Value args{{"task", json::to_value(task)}};
        times.push_back(bench::time_ms([&] { (void)installation.run("task_save", args); }));
    }
    return bench::median(times);
}

void list(Installation& installation)
{
    auto reply = installation.run("tasks_list", json::Value::object());
    if (!reply)
        fail("tasks_list: " + reply.error());
}

void load(Installation& installation)
{
    if (installation.load() != static_cast<std::size_t>(installation.size()))
        fail("the load lost tasks");
}

// The load's work without the store's: decrypting the rows held in memory and,
// when `parse` is set, reading each plaintext as a task too.
std::function<void()> decrypt(Installation& installation, bool parse)
{
    return [rows = installation.sealed_rows(), key = installation.key(), parse] {
        for (const auto& row : rows) {
            auto text =
                need(local_store::decrypt_object_payload(key, "tasks", row.id, row.nonce, row.ciphertext), "open");
            if (parse)
                need(tasks_store::TasksPolicy::parse(text), "parse");
        }
    };
}

void report(const std::string& what, double measured, double baseline, double ratio, double goal)
{
    std::printf("%-44s %9.3f ms / %9.3f ms = %5.2f  (goal <= %.2f)%s\n", what.c_str(), measured, baseline, ratio, goal,
                ratio <= goal ? "" : "  ABOVE GOAL");
}

void report(const std::string& what, const bench::PairedTimes& times, double goal)
{
    report(what, times.measured_ms, times.baseline_ms, times.ratio, goal);
    std::printf("%-44s the pairs' ratios: quartiles %.2f to %.2f\n", "", times.ratio_low, times.ratio_high);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool short_run = bench::take_short_flag(argc, argv);
    const std::vector<int> sizes = short_run ? std::vector<int>{100, 1'000} : std::vector<int>{1'000, 10'000, 100'000};
    const int saves = short_run ? 5 : 41;
    const int lists = short_run ? 3 : 15;

    std::vector<double> save_times;
    for (int size : sizes) {
        Installation installation(size);
        save_times.push_back(save_ms(installation, saves));
        const std::string tasks = std::to_string(size) + " tasks";
        auto list_once = [&] { list(installation); };
        auto load_once = [&] { load(installation); };
        report("tasks_list vs load, " + tasks, bench::paired_ratio(lists, list_once, load_once), 1.25);
        report("load vs decrypt, " + tasks, bench::paired_ratio(lists, load_once, decrypt(installation, false)), 3.0);
        if (size == sizes.back()) {
            // The store's own share: the same against decrypting and reading the tasks.
            report("load vs decrypt and parse, " + tasks,
                   bench::paired_ratio(lists, load_once, decrypt(installation, true)), 1.25);
        }
    }
    report("task_save at " + std::to_string(sizes.back()) + " vs " + std::to_string(sizes.front()) + " tasks",
           save_times.back(), save_times.front(), save_times.back() / save_times.front(), 1.5);
    return 0;
}
