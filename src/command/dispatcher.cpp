#include "command/dispatcher.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include <boost/asio/post.hpp>
#include <fmt/format.h>

#include "allocator/thread_cache.hpp"

namespace command {
namespace {

// Bodies answer with values, but a body that throws must still answer its call and
// must not take the main thread or a worker down with it.
CommandReply run_guarded(const CommandEntry& entry, const CallContext& call)
{
    try {
        return entry.run(call);
    } catch (const std::exception& error) {
        return std::unexpected(fmt::format("command {} failed: {}", entry.name, error.what()));
    } catch (...) {
        return std::unexpected(fmt::format("command {} failed", entry.name));
    }
}

// A reply passes on as the body gave it: written text stays text up to the page.
void settle(const platform::Responder& respond, CommandReply result)
{
    if (result)
        respond(true, std::move(*result));
    else
        respond(false, json::Value(std::move(result.error())));
}

// A later body's answer comes from whichever thread has it; it is made ready
// for the page there and handed to the main thread.
Answer answer_on_main_thread(const AppHandle& app, platform::Responder respond)
{
    return [app, respond = std::move(respond)](CommandReply result) mutable {
        if (result)
            result->prepare_for_page();
        app.main_thread->post([respond = std::move(respond), result = std::move(result)]() mutable {
            settle(respond, std::move(result));
        });
    };
}

// A body that throws before it answered is answered with the failure; one
// that throws after it answered is not answered twice.
void start_guarded(const CommandEntry& entry, const CallContext& call, Answer answer)
{
    struct Once {
        Answer answer;
        std::atomic<bool> given{false};
        void operator()(CommandReply reply)
        {
            if (!given.exchange(true))
                answer(std::move(reply));
        }
    };
    auto once = std::make_shared<Once>(std::move(answer));
    try {
        entry.start(call, [once](CommandReply reply) { (*once)(std::move(reply)); });
    } catch (const std::exception& error) {
        (*once)(std::unexpected(fmt::format("command {} failed: {}", entry.name, error.what())));
    } catch (...) {
        (*once)(std::unexpected(fmt::format("command {} failed", entry.name)));
    }
}

}  // namespace

std::string command_not_found(std::string_view name) { return fmt::format("Command {} not found", name); }

Dispatcher::Dispatcher(std::vector<CommandEntry> entries, AppHandle app, boost::asio::thread_pool& pool)
    : app_(app)
    , pool_(pool)
{
    for (CommandEntry& entry : entries) {
        std::string name = entry.name;
        if (!table_.emplace(name, std::move(entry)).second) {
            std::fprintf(stderr, "fatal: command %s is in the command table twice\n", name.c_str());
            std::abort();
        }
    }
}

bool Dispatcher::knows(std::string_view name) const { return table_.contains(std::string(name)); }

bool Dispatcher::dispatch(platform::Invocation& invocation)
{
    auto found = table_.find(invocation.command);
    if (found == table_.end())
        return false;
    const CommandEntry& entry = found->second;
    if (entry.execution == Execution::async) {
        run_async(entry, std::move(invocation));
        return true;
    }
    CallContext call{invocation.command, invocation.args, invocation.window, app_};
    settle(invocation.respond, run_guarded(entry, call));
    return true;
}

void Dispatcher::run_async(const CommandEntry& entry, platform::Invocation invocation)
{
    if (entry.start) {
        boost::asio::post(pool_, [&entry, app = app_, invocation = std::move(invocation)]() mutable {
            CallContext call{invocation.command, invocation.args, invocation.window, app};
            start_guarded(entry, call, answer_on_main_thread(app, std::move(invocation.respond)));
            allocator::hand_back_thread_cache();
        });
        return;
    }
    // The table outlives every task: it is built once and kept for the process.
    boost::asio::post(pool_, [&entry, app = app_, invocation = std::move(invocation)]() mutable {
        CallContext call{invocation.command, invocation.args, invocation.window, app, invocation.pieces};
        CommandReply result = run_guarded(entry, call);
        // A large reply is made ready for the page here, out of the main thread's way.
        if (result)
            result->prepare_for_page();
        app.main_thread->post([respond = std::move(invocation.respond), result = std::move(result)]() mutable {
            settle(respond, std::move(result));
        });
        allocator::hand_back_thread_cache();
    });
}

void route_invocation(Dispatcher& commands, Dispatcher& shell_services, platform::Invocation invocation)
{
    Dispatcher& target = invocation.command.starts_with("plugin:") ? shell_services : commands;
    if (target.dispatch(invocation))
        return;
    invocation.respond(false, json::Value(command_not_found(invocation.command)));
}

}  // namespace command
