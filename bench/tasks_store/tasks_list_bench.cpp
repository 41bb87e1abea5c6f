// `tasks_list` over 10,000 stored tasks, offline (signed out, legacy mode,
// nothing cached from a server), beside the store's raw load of the same
// collection in the same run. The command's overhead is what it adds to the
// load: migrations and mode reads, the tombstone list, normalisation, the
// merge and sort, and writing the reply. Goal: at most 25 % above the load.
// BM_TasksListRecords is the command without its reply and BM_TasksReplyText
// the reply alone, to tell the flow's share from the writing's;
// BM_TasksListOverLoad times load and command in pairs and reports the median
// overhead.
#include "backend_auth/backend.hpp"
#include "command/command.hpp"
#include "command/managed_state.hpp"
#include "local_store/collection_loader.hpp"
#include "local_store/user_store.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "support/paired_ratio.hpp"
#include "support/sample_records.hpp"
#include "sync_collection/commands.hpp"
#include "tasks_store/tasks.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int task_count = 10'000;

class Fixture {
public:
    Fixture()
    {
        char pattern[] = "/tmp/zintra-tasks-bench-XXXXXX";
        folder_ = mkdtemp(pattern);
        auto credentials = std::make_shared<platform::credentials::MemoryCredentialStore>();
        store_ = std::make_shared<local_store::StoreContext>(folder_, credentials);
        backend_ = std::make_shared<backend_auth::Backend>(credentials);
        state_.manage(store_);
        state_.manage(backend_);
        app_.state = &state_;
        if (auto migrated = tasks_store::run_tasks_migrations(store()); !migrated)
            std::abort();
        bench::store_sample_tasks(store(), task_count);
    }
    ~Fixture() { std::filesystem::remove_all(folder_); }

    // The store opened anew, as each command opens it.
    local_store::UserStore& store()
    {
        auto opened = local_store::UserStore::open(*store_);
        if (!opened)
            std::abort();
        run_.reset();
        run_.emplace(std::move(*opened));
        return *run_;
    }
    sync_collection::Services services() { return {store(), *backend_}; }
    command::CommandReply tasks_list()
    {
        static const auto entries = sync_collection::collection_commands<tasks_store::TasksPolicy>();
        return entries[0].run(command::CallContext{"tasks_list", args_, "main", app_});
    }

private:
    std::filesystem::path folder_;
    std::shared_ptr<local_store::StoreContext> store_;
    std::shared_ptr<backend_auth::Backend> backend_;
    std::optional<local_store::UserStore> run_;
    command::ManagedState state_;
    command::AppHandle app_;
    json::Value args_ = json::Value::object();
};

Fixture& fixture()
{
    static Fixture shared;
    return shared;
}

void BM_StoreLoadTasks(benchmark::State& state)
{
    for (auto _ : state) {
        auto loaded = local_store::load_collection<tasks_store::TasksPolicy>(fixture().store(), "tasks");
        if (!loaded || loaded->size() != task_count)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(loaded);
    }
}

// The reply is written text; once, outside the timing, it must read back as
// the list it stands for.
bool answers_every_task(const command::CommandReply& reply)
{
    if (!reply || !reply->text())
        return false;
    json::Value listed = *reply;
    return listed.is_array() && listed.size() == task_count;
}

void BM_TasksListCommand(benchmark::State& state)
{
    if (!answers_every_task(fixture().tasks_list()))
        state.SkipWithError("tasks_list failed");
    for (auto _ : state) {
        auto reply = fixture().tasks_list();
        if (!reply)
            state.SkipWithError("tasks_list failed");
        benchmark::DoNotOptimize(reply);
    }
}

// The command's flow without writing the reply, to tell the two apart.
void BM_TasksListRecords(benchmark::State& state)
{
    for (auto _ : state) {
        auto listed = tasks_store::Tasks::list(fixture().services());
        if (!listed || listed->size() != task_count)
            state.SkipWithError("list failed");
        benchmark::DoNotOptimize(listed);
    }
}

// Writing the reply alone: the listed records to JSON text.
void BM_TasksReplyText(benchmark::State& state)
{
    auto listed = tasks_store::Tasks::list(fixture().services());
    if (!listed || listed->size() != task_count)
        state.SkipWithError("list failed");
    for (auto _ : state) {
        auto reply = sync_collection::list_reply(*listed);
        benchmark::DoNotOptimize(reply);
    }
}

// The goal itself, measured in pairs (bench::paired_ratio): the median of the
// per-pair overheads holds steadier than two separate runs on a busy machine.
void BM_TasksListOverLoad(benchmark::State& state)
{
    auto load = [] {
        benchmark::DoNotOptimize(local_store::load_collection<tasks_store::TasksPolicy>(fixture().store(), "tasks"));
    };
    auto command = [] { benchmark::DoNotOptimize(fixture().tasks_list()); };
    fixture();  // built outside the timing
    load();  // and the page cache warm
    for (auto _ : state) {
        auto times = bench::paired_ratio(40, command, load);
        state.counters["load_ms"] = times.baseline_ms;
        state.counters["command_ms"] = times.measured_ms;
        state.counters["overhead_pct"] = 100.0 * (times.ratio - 1.0);
    }
}

BENCHMARK(BM_StoreLoadTasks)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TasksListRecords)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TasksListCommand)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TasksReplyText)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TasksListOverLoad)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
