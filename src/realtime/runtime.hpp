#pragma once
// The threads on which the socket tasks (the realtime channel and the note
// collaboration sessions) run. Each task runs on a strand of its own, so a
// task's steps never overlap while different tasks proceed side by side;
// the few blocking calls a task makes (a token renewal, one store write)
// hold up only one thread. Destroying the runtime stops every task.
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

#include <thread>
#include <vector>

namespace realtime {

class SocketRuntime {
public:
    explicit SocketRuntime(unsigned threads = 2);
    ~SocketRuntime();
    SocketRuntime(const SocketRuntime&) = delete;
    SocketRuntime& operator=(const SocketRuntime&) = delete;

    // A new strand for one task.
    boost::asio::strand<boost::asio::io_context::executor_type> new_strand();

private:
    void run_until_stopped();
    void stop_and_join();

    boost::asio::io_context io_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    std::vector<std::thread> threads_;
};

}  // namespace realtime
