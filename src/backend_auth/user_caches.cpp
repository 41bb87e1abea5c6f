#include "backend_auth/user_caches.hpp"

namespace backend_auth {

void UserCaches::add(std::function<void()> clear)
{
    std::lock_guard lock(mutex_);
    clears_.push_back(std::move(clear));
}

void UserCaches::clear_all()
{
    ++generation_;
    // Called outside the lock, so that a cache may take its own lock freely.
    std::vector<std::function<void()>> clears;
    {
        std::lock_guard lock(mutex_);
        clears = clears_;
    }
    for (const auto& clear : clears)
        clear();
}

}  // namespace backend_auth
