#pragma once
// Where the agent terminal's commands are started and followed: the
// confinement in force, the asynchronous runtime that waits on them, the
// commands running under an approval id (so the user can stop one from its
// card) and the worker pool that takes each result on, since what follows a
// result (posting it to the chat stream, the audit line) may block.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>

#include "agent_terminal/executor.hpp"
#include "command_confinement/confinement.hpp"
#include "io_runtime/io_runtime.hpp"

namespace agent_terminal {

class CommandLauncher {
public:
    CommandLauncher(std::shared_ptr<io_runtime::IoRuntime> runtime, command_confinement::Confinement confinement,
                    boost::asio::any_io_executor blocking_work);

    const command_confinement::Confinement& confinement() const { return confinement_; }

    // Starts the command; `finished` runs on the worker pool. A command started
    // under an id (empty for none) can be stopped with cancel(id) until it ends.
    void launch(const std::string& id, CommandLaunch launch, RunningCommand::OutputSink output,
                RunningCommand::Finished finished);

    // False when nothing runs under the id.
    bool cancel(std::string_view id);

private:
    void forget(const std::string& id);

    std::shared_ptr<io_runtime::IoRuntime> runtime_;
    command_confinement::Confinement confinement_;
    boost::asio::any_io_executor blocking_work_;
    std::mutex mutex_;
    std::map<std::string, std::weak_ptr<RunningCommand>, std::less<>> running_;
};

}  // namespace agent_terminal
