/*
 * Starts commands on the runtime and carries their results to the worker pool, keeping a table
 * from approval id to running command so that cancel can reach one. The table holds weak pointers,
 * so it never keeps a command alive, and the mutex guards it because a command may end on another
 * thread while it is being recorded. The end callback holds `this`, so the launcher must outlive
 * its commands.
 */
#include "agent_terminal/launcher.hpp"

#include <boost/asio/post.hpp>

namespace agent_terminal {

CommandLauncher::CommandLauncher(std::shared_ptr<io_runtime::IoRuntime> runtime,
                                 command_confinement::Confinement confinement,
                                 boost::asio::any_io_executor blocking_work)
    : runtime_(std::move(runtime))
    , confinement_(confinement)
    , blocking_work_(std::move(blocking_work))
{
}

void CommandLauncher::launch(const std::string& id, CommandLaunch launch, RunningCommand::OutputSink output,
                             RunningCommand::Finished finished)
{
    auto on_pool = [this, id, finished = std::move(finished)](CommandRunResult result) mutable {
        // The id is dropped before the result is posted, so by the time `finished` runs cancel(id)
        // already finds nothing.
        forget(id);
        boost::asio::post(blocking_work_, [finished = std::move(finished), result = std::move(result)]() mutable {
            finished(std::move(result));
        });
    };
    // The mutex must not be held here: a command that cannot start calls on_pool from inside
    // start, and forget takes the same mutex.
    auto running =
        RunningCommand::start(*runtime_, confinement_, std::move(launch), std::move(output), std::move(on_pool));
    if (!running || id.empty())
        return;
    std::lock_guard lock(mutex_);
    // A command that ended before it was recorded here is dropped with the others that ended.
    std::erase_if(running_, [](const auto& entry) { return entry.second.expired(); });
    running_[id] = running;
}

bool CommandLauncher::cancel(std::string_view id)
{
    std::shared_ptr<RunningCommand> running;
    {
        std::lock_guard lock(mutex_);
        auto found = running_.find(id);
        if (found != running_.end())
            running = found->second.lock();
    }
    // Cancelling happens after the lock is released, since ending the command can lead to forget;
    // the shared pointer keeps it alive meanwhile.
    if (!running)
        return false;
    running->cancel();
    return true;
}

void CommandLauncher::forget(const std::string& id)
{
    if (id.empty())
        return;
    std::lock_guard lock(mutex_);
    running_.erase(id);
}

}  // namespace agent_terminal
