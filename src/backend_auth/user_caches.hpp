#pragma once
// The caches that hold something of the signed-in user's in memory (the last
// task list fetched from the server, say). Each registers how it is emptied,
// once, when its module starts; all of them are emptied whenever the user
// changes: at every sign-out, and at a sign-in as somebody else. So nothing
// that one account fetched is ever served to another.
//
// Long-lived work of one user (a chat stream, say) takes the generation when
// it starts; once it has moved on, the user changed and the work ends.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace backend_auth {

class UserCaches {
public:
    // Registers a cache for the life of the process.
    void add(std::function<void()> clear);
    // Empties every registered cache, in the order they were added.
    void clear_all();
    // Counts the changes of user so far.
    std::uint64_t generation() const { return generation_.load(); }

private:
    mutable std::mutex mutex_;
    std::atomic<std::uint64_t> generation_ = 0;
    std::vector<std::function<void()>> clears_;
};

}  // namespace backend_auth
