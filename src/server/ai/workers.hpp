#pragma once
// Threads that end on their own: the chat agents and the voice conversations'
// work. Nothing waits for one as it runs (a provider call may take a while to
// notice it was stopped); the server's shut-down waits for them all before the
// services they use go away.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace server_ai {

class Workers {
public:
    ~Workers() { join_all(); }

    // Runs `work` on a new thread; false once closed.
    bool start(std::function<void()> work);
    // No thread starts after this.
    void close();
    // Closes, and waits for every thread started.
    void join_all();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex mutex_;
    std::vector<Worker> workers_;
    bool closed_ = false;
};

}  // namespace server_ai
