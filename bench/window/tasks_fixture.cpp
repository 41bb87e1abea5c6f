// The bridge benchmark's native half. Fills the signed-out store of the user the
// environment names (HOME and the XDG folders) with sample tasks, through the same
// state the program builds at start-up, so that the program started in that
// environment lists them; then times `tasks_list` there, the command alone: on a
// worker thread that lives across the runs, as the dispatcher runs it, and on the
// main thread (where the allocator is a little quicker).
//   zintra-bench-tasks <count> <runs> [--upload]
// With --upload the store is the signed-in user's, and tasks like the window benchmarks'
// other device writes (synced_tasks.mjs) are stored there and go to that
// user's server with the collection's one-time import, so that store and server
// hold what a device that wrote them and synced holds (no runs then).
// Prints {"tasks":<count>,"commandMs":<median on the worker>,"mainThreadMs":<median>}.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <fmt/chrono.h>
#include <fmt/format.h>

#include "app/managed_state_setup.hpp"
#include "backend_auth/run_session.hpp"
#include "backend_workspace/collections.hpp"
#include "command/app_handle.hpp"
#include "command/command.hpp"
#include "local_store/random.hpp"
#include "local_store/user_store.hpp"
#include "support/paired_ratio.hpp"
#include "support/sample_records.hpp"
#include "sync_collection/commands.hpp"
#include "tasks_store/tasks.hpp"

namespace {

// A task as the window benchmarks' other device writes them (synced_tasks.mjs): most
// in the inbox, every third dated around today, every ninth timed.
records::Task synced_sample_task(int index, std::int64_t now)
{
    using namespace std::chrono;
    records::Task task;
    task.id = fmt::format("bench-{}", index);
    task.title = fmt::format("Sample task {}", index);
    task.description = index % 5 == 0 ? "A few words of context for this one." : "";
    task.status = index % 4 == 0 ? records::TaskStatus::done : records::TaskStatus::todo;
    task.energyLevel =
        std::array{records::EnergyLevel::high, records::EnergyLevel::medium, records::EnergyLevel::low}[index % 3];
    if (index % 7 == 0)
        task.tags = {"errand"};
    task.createdAt = now - index * 1000LL;
    task.updatedAt = task.createdAt;
    if (index % 3 == 0) {
        const auto day = floor<days>(sys_time<milliseconds>(milliseconds(now + ((index % 21) - 7) * 86'400'000LL)));
        const std::string date = fmt::format("{:%F}", sys_days(day));
        task.scheduledStart = index % 9 == 0 ? fmt::format("{}T{:02}:30", date, 8 + index % 10) : date;
    }
    return task;
}

// The tasks sent to the signed-in user's server as the one-time import sends them.
bool upload_tasks(command::ManagedState& state, const std::vector<records::Task>& tasks)
{
    auto run = backend_auth::Run::begin(*state.find<local_store::StoreContext>(), *state.find<backend_auth::Backend>());
    if (!run)
        return false;
    backend_workspace::WorkspaceImportRequest request;
    request.objects.reserve(tasks.size());
    for (const records::Task& task : tasks)
        request.objects.push_back({task.id, json::to_value(task)});
    auto sent = backend_workspace::import_workspace_objects(run->session, "tasks", request);
    if (!sent)
        std::fprintf(stderr, "the upload failed: %s\n", sent.error().c_str());
    return sent.has_value();
}

// The synced sample tasks in the store, and sent to the signed-in user's server as the
// one-time import sends them.
bool store_and_upload_tasks(command::ManagedState& state, local_store::UserStore& store, int count)
{
    std::vector<records::Task> tasks;
    tasks.reserve(count);
    const std::int64_t now = local_store::now_epoch_ms();
    for (int index = 0; index < count; ++index)
        tasks.push_back(synced_sample_task(index, now));
    bench::store_records(store, "tasks", count, [&](int index) {
        const records::Task& task = tasks[index];
        return bench::SampleRecord{task.id, json::write_text(task), task.updatedAt};
    });
    return upload_tasks(state, tasks);
}

command::CommandEntry tasks_list_entry()
{
    for (command::CommandEntry& entry : sync_collection::collection_commands<tasks_store::TasksPolicy>())
        if (entry.name == "tasks_list")
            return entry;
    std::abort();
}

}  // namespace

int main(int argc, char** argv)
{
    const bool upload = argc == 4 && std::string_view(argv[3]) == "--upload";
    if (argc != 3 && !upload) {
        std::fprintf(stderr, "usage: %s <count> <runs> [--upload]\n", argv[0]);
        return 2;
    }
    int count = std::atoi(argv[1]);
    int runs = std::max(1, std::atoi(argv[2]));

    command::ManagedState state;
    app::register_managed_state(state);
    auto store = local_store::UserStore::open(*state.find<local_store::StoreContext>());
    if (!store || !tasks_store::run_tasks_migrations(*store))
        return 1;
    if (upload)
        return store_and_upload_tasks(state, *store, count) ? 0 : 1;
    bench::store_sample_tasks(*store, count);

    command::AppHandle app;
    app.state = &state;
    const json::Value args = json::Value::object();
    command::CommandEntry entry = tasks_list_entry();
    bool failed = false;
    auto run_once = [&] {
        if (!entry.run(command::CallContext{"tasks_list", args, "main", app}))
            failed = true;
    };
    boost::asio::thread_pool worker(std::getenv("POOL") ? std::atoi(std::getenv("POOL")) : 1);
    std::vector<double> on_worker;
    std::vector<double> on_main;
    for (int run = 0; run < runs; ++run) {
        std::packaged_task<double()> timed([&] { return bench::time_ms(run_once); });
        std::future<double> time = timed.get_future();
        boost::asio::post(worker, std::move(timed));
        on_worker.push_back(time.get());
        on_main.push_back(bench::time_ms(run_once));
    }
    worker.join();
    if (failed)
        return 1;
    std::printf("{\"tasks\":%d,\"commandMs\":%.2f,\"mainThreadMs\":%.2f}\n", count, bench::median(on_worker),
                bench::median(on_main));
    return 0;
}
