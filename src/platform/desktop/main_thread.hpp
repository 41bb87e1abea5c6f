#pragma once
// Runs work on the thread that owns the windows. Callable from any thread.
#include <functional>
#include <utility>

namespace platform {

class MainThread {
public:
    virtual ~MainThread() = default;
    virtual void post(std::function<void()> work) = 0;
    // Runs the work at once when called on the main thread, else posts it: work
    // that must land before what the caller does next on that thread.
    virtual void run_or_post(std::function<void()> work) { post(std::move(work)); }
};

}  // namespace platform
