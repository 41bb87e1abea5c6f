#pragma once
// Routes each invocation from the pages to its command body: synchronous bodies run
// inside the dispatch call on the main thread, asynchronous ones on the worker pool,
// their answer posted back to the main thread.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/asio/thread_pool.hpp>

#include "command/app_handle.hpp"
#include "command/command.hpp"
#include "platform/desktop/bridge.hpp"

namespace command {

std::string command_not_found(std::string_view name);

class Dispatcher {
public:
    // Two entries with one name are a programming error: the process stops.
    Dispatcher(std::vector<CommandEntry> entries, AppHandle app, boost::asio::thread_pool& pool);

    // True when the name is in the table: the invocation has been handed on and will be
    // answered. False when it is not: the invocation is left untouched.
    bool dispatch(platform::Invocation& invocation);

    bool knows(std::string_view name) const;

private:
    void run_async(const CommandEntry& entry, platform::Invocation invocation);

    std::unordered_map<std::string, CommandEntry> table_;
    AppHandle app_;
    boost::asio::thread_pool& pool_;
};

// The bridge's entry point: names beginning with "plugin:" go to the shell's own
// services, all others to the application's commands; an unknown name is answered
// "Command {} not found".
void route_invocation(Dispatcher& commands, Dispatcher& shell_services, platform::Invocation invocation);

}  // namespace command
