#pragma once
// The process's one asynchronous runtime for sockets and streams: a few threads
// running one io_context. Each task runs on a strand of its own, so a task's
// steps never overlap while different tasks proceed side by side. A task that
// fails (ends with an exception) is logged with its name; a failure never ends
// the process or a thread. Long blocking work belongs on the command pool, not
// here: a task may block only briefly (a token renewal, one store write).
//
// Start-up registers one runtime as managed state and stops it first when the
// process ends (see app/startup.cpp); whatever a task uses must outlive stop().
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace io_runtime {

using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;
// Receives one line per failure.
using Log = std::function<void(std::string_view line)>;

// Writes the line to standard error, prefixed with the program's name.
void log_to_stderr(std::string_view line);

// "the {task} task failed: {what}", or "... failed" for an unknown exception.
std::string failure_line(std::string_view task, std::exception_ptr error);

// Starts `task` (an awaitable, or a function returning one) on `executor`;
// its failure is logged with its name. For a task that starts another on an
// executor of its own (a server's connection, a socket's reader); every
// other task goes through IoRuntime::spawn.
template <class Executor, class Task>
void spawn_logged(const Executor& executor, std::string name, Task&& task, Log log = log_to_stderr)
{
    boost::asio::co_spawn(executor, std::forward<Task>(task),
                          [name = std::move(name), log = std::move(log)](std::exception_ptr error) {
                              if (error)
                                  log(failure_line(name, error));
                          });
}

class IoRuntime {
public:
    explicit IoRuntime(unsigned threads = 2, Log log = log_to_stderr);
    ~IoRuntime();
    IoRuntime(const IoRuntime&) = delete;
    IoRuntime& operator=(const IoRuntime&) = delete;

    // A new strand for one task; only before stop().
    Strand new_strand();

    // Starts `task` (an awaitable, or a function returning one) on `strand`; it never
    // runs inside this call. Nothing starts once the runtime has stopped.
    template <class Task>
    void spawn(std::string name, const Strand& strand, Task&& task)
    {
        std::lock_guard lock(mutex_);
        if (!stopped_)
            start(std::move(name), strand, std::forward<Task>(task));
    }
    // The same on a new strand of its own.
    template <class Task>
    void spawn(std::string name, Task&& task)
    {
        std::lock_guard lock(mutex_);
        if (!stopped_)
            start(std::move(name), boost::asio::make_strand(*io_), std::forward<Task>(task));
    }

    // Runs `handler` on `executor` (a task's strand) soon; nothing once the runtime
    // has stopped, so that a call from another thread never reaches a released context.
    template <class Executor, class Handler>
    void post(const Executor& executor, Handler&& handler)
    {
        std::lock_guard lock(mutex_);
        if (!stopped_)
            boost::asio::post(executor, std::forward<Handler>(handler));
    }

    // Ends every task: the threads stop and are joined, and what the tasks still
    // held (their sockets, timers, coroutine frames) is released, in the calling
    // thread. Idempotent; the destructor calls it.
    void stop();
    bool stopped() const;

private:
    template <class Task>
    void start(std::string name, const Strand& strand, Task&& task)
    {
        spawn_logged(strand, std::move(name), std::forward<Task>(task), log_);
    }
    void run_until_stopped();

    Log log_;
    mutable std::mutex mutex_;
    bool stopped_ = false;
    std::optional<boost::asio::io_context> io_;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
    std::vector<std::thread> threads_;
};

}  // namespace io_runtime
