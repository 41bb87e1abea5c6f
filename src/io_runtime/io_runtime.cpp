#include "io_runtime/io_runtime.hpp"

#include <cstdio>

#include <fmt/format.h>

namespace io_runtime {

void log_to_stderr(std::string_view line)
{
    std::fprintf(stderr, "zintra: %.*s\n", static_cast<int>(line.size()), line.data());
}

std::string failure_line(std::string_view task, std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return fmt::format("the {} task failed: {}", task, failure.what());
    } catch (...) {
        return fmt::format("the {} task failed", task);
    }
}

IoRuntime::IoRuntime(unsigned threads, Log log)
    : log_(std::move(log))
{
    io_.emplace();
    work_.emplace(boost::asio::make_work_guard(*io_));
    try {
        for (unsigned i = 0; i < threads; ++i)
            threads_.emplace_back([this] { run_until_stopped(); });
    } catch (...) {
        // No destructor runs for a half-built runtime: the threads already started end here.
        stop();
        throw;
    }
}

IoRuntime::~IoRuntime() { stop(); }

void IoRuntime::run_until_stopped()
{
    // A handler's failure must never end the process: the thread goes on serving the others.
    for (;;) {
        try {
            io_->run();
            return;
        } catch (...) {
            log_(failure_line("socket runtime", std::current_exception()));
        }
    }
}

Strand IoRuntime::new_strand() { return boost::asio::make_strand(*io_); }

void IoRuntime::stop()
{
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
            return;
        stopped_ = true;
    }
    work_.reset();
    io_->stop();
    for (auto& thread : threads_)
        thread.join();
    threads_.clear();
    // The context keeps the unfinished tasks; releasing them here, while whatever
    // they use still exists, is part of stopping.
    io_.reset();
}

bool IoRuntime::stopped() const
{
    std::lock_guard lock(mutex_);
    return stopped_;
}

}  // namespace io_runtime
