// The bridge benchmark's native half. Fills the signed-out store of the user the
// environment names (HOME and the XDG folders) with sample tasks, through the same
// state the program builds at start-up, so that the program started in that
// environment lists them; then times `tasks_list` there, the command alone: on a
// worker thread that lives across the runs, as the dispatcher runs it, and on the
// main thread (where the allocator is a little quicker).
//   zintra-bench-tasks <count> <runs>
// Prints {"tasks":<count>,"commandMs":<median on the worker>,"mainThreadMs":<median>}.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "app/managed_state_setup.hpp"
#include "command/app_handle.hpp"
#include "command/command.hpp"
#include "local_store/user_store.hpp"
#include "support/paired_ratio.hpp"
#include "support/sample_records.hpp"
#include "sync_collection/commands.hpp"
#include "tasks_store/tasks.hpp"

namespace {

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
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <count> <runs>\n", argv[0]);
        return 2;
    }
    int count = std::atoi(argv[1]);
    int runs = std::max(1, std::atoi(argv[2]));

    command::ManagedState state;
    app::register_managed_state(state);
    auto store = local_store::UserStore::open(*state.find<local_store::StoreContext>());
    if (!store || !tasks_store::run_tasks_migrations(*store))
        return 1;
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
