#include "realtime/runtime.hpp"

namespace realtime {

SocketRuntime::SocketRuntime(unsigned threads)
    : work_(boost::asio::make_work_guard(io_))
{
    try {
        for (unsigned i = 0; i < threads; ++i)
            threads_.emplace_back([this] { run_until_stopped(); });
    } catch (...) {
        // No destructor runs for a half-built runtime: the threads already started end here.
        stop_and_join();
        throw;
    }
}

void SocketRuntime::run_until_stopped()
{
    // A task's failure must never end the process: the thread goes on serving the others.
    for (;;) {
        try {
            io_.run();
            return;
        } catch (...) {
        }
    }
}

SocketRuntime::~SocketRuntime() { stop_and_join(); }

void SocketRuntime::stop_and_join()
{
    work_.reset();
    io_.stop();
    for (auto& thread : threads_)
        thread.join();
    threads_.clear();
}

boost::asio::strand<boost::asio::io_context::executor_type> SocketRuntime::new_strand()
{
    return boost::asio::make_strand(io_);
}

}  // namespace realtime
