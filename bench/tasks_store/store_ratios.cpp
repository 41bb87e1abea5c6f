// The store's speed as ratios measured in one run, each against its own
// baseline, so that the machine's speed cancels out:
//   - task_save at the largest collection against task_save at 1,000 tasks
//     (a save must not grow with the collection; goal at most 1.5);
//   - tasks_list against the store's own load of the same collection, at each
//     size (goal at most 1.25);
//   - the load against decrypting the same rows held in memory (goal at most 3).
// `--short` runs small sizes and few repetitions, only to show that it still
// works; the figures are those of the full run.
#include "backend_auth/backend.hpp"
#include "command/command.hpp"
#include "command/managed_state.hpp"
#include "local_store/collection_loader.hpp"
#include "local_store/meta.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/random.hpp"
#include "local_store/user_store.hpp"
#include "local_store/vault.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "sqlite/statement.hpp"
#include "sqlite/transaction.hpp"
#include "sync_collection/commands.hpp"
#include "tasks_store/tasks.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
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

records::Task sample_task(int index)
{
    records::Task task;
    task.id = "task-" + std::to_string(index);
    task.title = "Follow up on item " + std::to_string(index);
    task.description = "Some **markdown** notes about the task, long enough to look like real ones.";
    task.status = index % 3 == 0 ? records::TaskStatus::done : records::TaskStatus::todo;
    task.categoryId = "cat-seed-medium";
    task.estimatedMinutes = 30;
    task.scheduledStart = "2024-05-01T09:30";
    if (index % 4 == 0) {
        task.recurrence = records::TaskRecurrence{};
        task.recurrence->completions = {{"2024-05-01", 1714550400000}, {"2024-05-08", 1715155200000}};
        task.reminders = records::TaskReminders{std::vector<std::int64_t>{60, 10}, 15, "nudge"};
    }
    task.createdAt = 1714550400000 + index;
    task.updatedAt = 1714550400000 + index * 7;
    task.tags = {"work", "follow-up"};
    return task;
}

using Clock = std::chrono::steady_clock;

double time_ms(const std::function<void()>& work)
{
    auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::ranges::sort(values);
    return values[values.size() / 2];
}

// One installation, signed out and offline, holding `size` tasks.
class Installation {
public:
    explicit Installation(int size)
        : size_(size)
    {
        char pattern[] = "/tmp/zintra-store-ratios-XXXXXX";
        folder_ = mkdtemp(pattern);
        auto credentials = std::make_shared<platform::credentials::MemoryCredentialStore>();
        context_ = std::make_shared<local_store::StoreContext>(folder_, credentials);
        backend_ = std::make_shared<backend_auth::Backend>(credentials);
        state_.manage(context_);
        state_.manage(backend_);
        app_.state = &state_;
        fill();
    }
    ~Installation() { std::filesystem::remove_all(folder_); }

    int size() const { return size_; }

    command::CommandReply run(std::string_view name, const json::Value& args)
    {
        static const auto entries = sync_collection::collection_commands<tasks_store::TasksPolicy>();
        auto entry = std::ranges::find_if(entries, [&](const auto& e) { return e.name == name; });
        return entry->run(command::CallContext{name, args, "main", app_});
    }

    std::size_t load()
    {
        auto store = need(local_store::UserStore::open(*context_), "open");
        auto tasks = need(local_store::load_collection<tasks_store::TasksPolicy>(store, "tasks"), "load");
        return tasks.size();
    }

    // The rows' texts, read once into memory.
    struct Sealed {
        std::string id, nonce, ciphertext;
    };
    std::vector<Sealed> sealed_rows()
    {
        auto store = need(local_store::UserStore::open(*context_), "open");
        auto select = need(store.connection().prepare(
                               "SELECT object_id, nonce, ciphertext FROM sync_objects WHERE collection = 'tasks'"),
                           "select");
        std::vector<Sealed> rows;
        while (need(select.step(), "step"))
            rows.push_back({need(select.text(0), "id"), need(select.text(1), "nonce"), need(select.text(2), "text")});
        return rows;
    }
    local_store::VaultKey key()
    {
        auto store = need(local_store::UserStore::open(*context_), "open");
        return *need(store.vault_key(), "key");
    }

private:
    // The rows put_object writes, in one transaction: the per-object writer
    // would commit `size` times.
    void fill()
    {
        auto store = need(local_store::UserStore::open(*context_), "open");
        need(tasks_store::run_tasks_migrations(store), "migrations");
        const local_store::VaultKey key = *need(store.vault_key(), "key");
        auto transaction = need(sqlite::Transaction::begin(store.connection()), "begin");
        for (int index = 0; index < size_; ++index) {
            auto task = sample_task(index);
            auto sealed =
                need(local_store::encrypt_object_payload(key, "tasks", task.id, json::write_text(task)), "seal");
            local_store::SyncObjectRow row{"tasks",
                                           task.id,
                                           sealed.nonce,
                                           sealed.ciphertext,
                                           std::nullopt,
                                           0,
                                           local_store::new_operation_id(),
                                           task.updatedAt,
                                           false};
            need(local_store::upsert_sync_object_row(store.connection(), row), "row");
            need(local_store::upsert_outbox_row(store.connection(), row), "outbox row");
        }
        need(transaction.commit(), "commit");
    }

    int size_;
    std::filesystem::path folder_;
    std::shared_ptr<local_store::StoreContext> context_;
    std::shared_ptr<backend_auth::Backend> backend_;
    command::ManagedState state_;
    command::AppHandle app_;
};

// The median time of one task_save that rewrites a task in the middle of the collection.
double save_ms(Installation& installation, int repetitions)
{
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        auto task = sample_task(installation.size() / 2 + i);
        task.title = "Edited " + std::to_string(i);
        json::Value args{{"task", json::to_value(task)}};
        times.push_back(time_ms([&] { (void)installation.run("task_save", args); }));
    }
    return median(times);
}

// The medians of tasks_list and of the load, timed in alternating pairs so
// that a busy machine slows both alike.
std::pair<double, double> list_and_load_ms(Installation& installation, int repetitions)
{
    std::vector<double> list_times, load_times;
    for (int i = 0; i < repetitions; ++i) {
        auto list = [&] {
            auto reply = installation.run("tasks_list", json::Value::object());
            if (!reply)
                fail("tasks_list: " + reply.error());
        };
        auto load = [&] {
            if (installation.load() != static_cast<std::size_t>(installation.size()))
                fail("the load lost tasks");
        };
        if (i % 2) {
            list_times.push_back(time_ms(list));
            load_times.push_back(time_ms(load));
        } else {
            load_times.push_back(time_ms(load));
            list_times.push_back(time_ms(list));
        }
    }
    return {median(list_times), median(load_times)};
}

// Decrypting the rows held in memory, and, when `parse` is set, reading each
// plaintext as a task too: the load's work without the store's.
double decrypt_ms(Installation& installation, int repetitions, bool parse)
{
    auto rows = installation.sealed_rows();
    auto key = installation.key();
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i)
        times.push_back(time_ms([&] {
            for (const auto& row : rows) {
                auto text =
                    need(local_store::decrypt_object_payload(key, "tasks", row.id, row.nonce, row.ciphertext), "open");
                if (parse)
                    need(tasks_store::TasksPolicy::parse(text), "parse");
            }
        }));
    return median(times);
}

void report(const char* what, double measured, double baseline, double goal)
{
    double ratio = measured / baseline;
    std::printf("%-44s %9.3f ms / %9.3f ms = %5.2f  (goal <= %.2f)%s\n", what, measured, baseline, ratio, goal,
                ratio <= goal ? "" : "  ABOVE GOAL");
}

}  // namespace

int main(int argc, char** argv)
{
    const bool short_run = argc > 1 && std::string_view(argv[1]) == "--short";
    const std::vector<int> sizes = short_run ? std::vector<int>{100, 1'000} : std::vector<int>{1'000, 10'000, 100'000};
    const int saves = short_run ? 5 : 41;
    const int lists = short_run ? 3 : 15;

    std::vector<double> save_times;
    for (int size : sizes) {
        Installation installation(size);
        save_times.push_back(save_ms(installation, saves));
        auto [list, load] = list_and_load_ms(installation, lists);
        report(("tasks_list vs load, " + std::to_string(size) + " tasks").c_str(), list, load, 1.25);
        if (size == sizes.back()) {
            report(("load vs decrypt, " + std::to_string(size) + " tasks").c_str(), load,
                   decrypt_ms(installation, lists, false), 3.0);
            // The store's own share: the same against decrypting and reading the tasks.
            report(("load vs decrypt and parse, " + std::to_string(size) + " tasks").c_str(), load,
                   decrypt_ms(installation, lists, true), 1.25);
        }
    }
    report(("task_save at " + std::to_string(sizes.back()) + " vs " + std::to_string(sizes.front()) + " tasks").c_str(),
           save_times.back(), save_times.front(), 1.5);
    return 0;
}
