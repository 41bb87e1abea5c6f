#pragma once
// Opens the signed-in user's store anew for each step of a test, as each run
// of the program would, and keeps every store open until the fixture ends so
// that references handed out stay valid.
#include "local_store/user_store.hpp"

#include <gtest/gtest.h>

#include <deque>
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
        return stores_.emplace_back(std::move(*opened));
    }
    void close_all() { stores_.clear(); }

private:
    std::deque<local_store::UserStore> stores_;
};

}  // namespace store_runs
