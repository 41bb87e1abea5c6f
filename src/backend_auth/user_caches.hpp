#pragma once
// The caches that hold something of the signed-in user's in memory (the last
// task list fetched from the server, say). Each registers how it is emptied,
// once, when its module starts; all of them are emptied whenever the user
// changes: at every sign-out, and at a sign-in as somebody else. So nothing
// that one account fetched is ever served to another.
//
// Long-lived work of one user (a chat stream, say) takes the generation when
// it starts; once it has moved on, the user changed and the work ends.
//
// A change of user is counted before the credentials change and the caches
// are emptied after: whoever reads the stored user and then the generation
// sees the change as soon as the new user can be read, and a cache emptied
// by the change (or its hook) reads the user who is signed in from then on.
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
    // Counts a change of user about to be written.
    void count_change() { ++generation_; }
    // Counts it once more and empties every registered cache, in the order
    // they were added; once the change has been written.
    void clear_all();
    // Counts the changes of user so far.
    std::uint64_t generation() const { return generation_.load(); }

private:
    mutable std::mutex mutex_;
    std::atomic<std::uint64_t> generation_ = 0;
    std::vector<std::function<void()>> clears_;
};

}  // namespace backend_auth
