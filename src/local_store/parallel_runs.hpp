#pragma once
// Large loads and lists spread their work over a few threads: the work is cut
// into runs of consecutive indices, and each thread takes the next run until
// none is left, so that a slow run holds up no other.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace local_store {

// The threads one piece of work is spread over, the calling one included: a
// few, so that commands running side by side still find cores free.
inline std::size_t work_threads()
{
    static const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    return threads;
}

// Calls `work(begin, end)` for runs of at most `run` indices covering
// [0, count), on the calling thread and a few more; returns once all have run.
template <class Work>
void for_each_run(std::size_t count, std::size_t run, Work&& work)
{
    std::atomic<std::size_t> next{0};
    auto take_runs = [&] {
        for (std::size_t begin; (begin = next.fetch_add(run, std::memory_order_relaxed)) < count;)
            work(begin, std::min(count, begin + run));
    };
    const std::size_t runs = (count + run - 1) / run;
    std::vector<std::jthread> helpers;
    for (std::size_t i = 1; i < std::min(work_threads(), runs); ++i) {
        try {
            helpers.emplace_back(take_runs);
        } catch (const std::system_error&) {
            break;  // no thread to be had: the ones there finish the work
        }
    }
    take_runs();
}

}  // namespace local_store
