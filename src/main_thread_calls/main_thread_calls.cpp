/*
 * Passes work to the main thread until the calls are closed. One mutex covers both the closed flag
 * and the hand-over, so no work is posted once `close` has returned.
 */
#include "main_thread_calls/main_thread_calls.hpp"

namespace main_thread_calls {

MainThreadCalls::MainThreadCalls(platform::MainThread& main_thread, std::chrono::milliseconds time_out)
    : main_thread_(main_thread)
    , time_out_(time_out)
    , main_id_(std::this_thread::get_id())
{
}

bool MainThreadCalls::post(std::function<void()> work)
{
    std::scoped_lock lock(mutex_);
    if (closed_)
        return false;
    main_thread_.post(std::move(work));
    return true;
}

void MainThreadCalls::run_later(std::function<void()> work)
{
    // Already on the main thread the work runs before this returns, even after `close`; from
    // elsewhere a refused post drops it.
    if (std::this_thread::get_id() == main_id_)
        work();
    else
        post(std::move(work));
}

void MainThreadCalls::close()
{
    std::scoped_lock lock(mutex_);
    closed_ = true;
}

}  // namespace main_thread_calls
