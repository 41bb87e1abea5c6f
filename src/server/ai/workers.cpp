/*
 * Keeps each thread beside a flag set when its work returns; a start first joins and drops the
 * finished ones, so the list does not grow with past work.
 */
#include "server/ai/workers.hpp"

namespace server_ai {

bool Workers::start(std::function<void()> work)
{
    std::lock_guard lock(mutex_);
    if (closed_)
        return false;
    std::erase_if(workers_, [](Worker& worker) {
        if (!*worker.done)
            return false;
        worker.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back(Worker{std::thread([work = std::move(work), done] {
                                  work();
                                  *done = true;
                              }),
                              done});
    return true;
}

void Workers::close()
{
    std::lock_guard lock(mutex_);
    closed_ = true;
}

void Workers::join_all()
{
    // Swapped out so that the joins run without the lock: a start() meanwhile gets its false at
    // once.
    std::vector<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        workers.swap(workers_);
    }
    for (Worker& worker : workers)
        worker.thread.join();
}

}  // namespace server_ai
