#pragma once
// Runs work on the thread that owns the windows. Callable from any thread.
#include <functional>

namespace platform {

class MainThread {
public:
    virtual ~MainThread() = default;
    virtual void post(std::function<void()> work) = 0;
};

}  // namespace platform
