#pragma once
// Opens the signed-in user's store, or takes the signed-in user's session,
// anew for each step of a test, as each run of the program would, and keeps
// every one until the fixture ends so that references handed out stay valid.
// Tests run steps on several threads at once, so the lists are guarded.
#include "backend_auth/run_session.hpp"
#include "local_store/user_store.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <stdexcept>

namespace store_runs {

class OpenedStores {
public:
    local_store::UserStore& open(const local_store::StoreContext& context)
    {
        auto opened = local_store::UserStore::open(context);
        EXPECT_TRUE(opened) << opened.error();
        if (!opened)
            throw std::runtime_error(opened.error());
        std::lock_guard lock(mutex_);
        return stores_.emplace_back(std::move(*opened));
    }
    backend_auth::Session& begin(backend_auth::Backend& backend)
    {
        auto begun = backend_auth::Session::begin(backend);
        EXPECT_TRUE(begun) << begun.error();
        if (!begun)
            throw std::runtime_error(begun.error());
        std::lock_guard lock(mutex_);
        return sessions_.emplace_back(std::move(*begun));
    }
    void close_all()
    {
        std::lock_guard lock(mutex_);
        stores_.clear();
    }

private:
    std::mutex mutex_;
    std::deque<local_store::UserStore> stores_;
    std::deque<backend_auth::Session> sessions_;
};

}  // namespace store_runs
