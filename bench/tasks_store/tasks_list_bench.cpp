// `tasks_list` over 10,000 stored tasks, offline (signed out, legacy mode,
// nothing cached from a server), beside the store's raw load of the same
// collection in the same run. The command's overhead is what it adds to the
// load: migrations and mode reads, the tombstone list, normalisation, the
// merge and sort, and writing the reply. Goal: at most 25 % above the load.
// BM_TasksListRecords is the command without its reply and BM_TasksReplyText
// the reply alone, to tell the flow's share from the writing's;
// BM_TasksListOverLoad times load and command in pairs and reports the median
// overhead.
#include "local_store/collection_loader.hpp"
#include "support/benchmark_run.hpp"
#include "support/offline_install.hpp"
#include "support/sample_records.hpp"
#include "sync_collection/commands.hpp"
#include "tasks_store/tasks.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int task_count = 10'000;

class Fixture {
public:
    Fixture()
    {
        if (auto migrated = tasks_store::run_tasks_migrations(install_.store()); !migrated)
            std::abort();
        bench::store_sample_tasks(install_.store(), task_count);
    }

    local_store::UserStore& store() { return install_.store(); }
    sync_collection::Services services() { return {store(), install_.session()}; }
    command::CommandReply tasks_list()
    {
        static const auto entries = sync_collection::collection_commands<tasks_store::TasksPolicy>();
        return install_.run(entries, "tasks_list");
    }

private:
    bench::OfflineInstall install_{"tasks-bench"};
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

// The goal itself: load and command timed in pairs.
void BM_TasksListOverLoad(benchmark::State& state)
{
    fixture();  // built outside the timing
    bench::time_command_over_load(
        state, 40, [] { benchmark::DoNotOptimize(fixture().tasks_list()); },
        [] {
            benchmark::DoNotOptimize(
                local_store::load_collection<tasks_store::TasksPolicy>(fixture().store(), "tasks"));
        });
}

BENCHMARK(BM_StoreLoadTasks)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TasksListRecords)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TasksListCommand)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TasksReplyText)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TasksListOverLoad)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
