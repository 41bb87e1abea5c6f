#pragma once
// Blocking work (password hashing, reading a document) on a bounded pool of
// its own, so that it never stalls the request threads.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <memory>
#include <type_traits>

namespace server_router {

namespace pool_detail {
template <class F>
boost::asio::awaitable<std::invoke_result_t<F>> run_work(F work)
{
    co_return work();
}
}  // namespace pool_detail

// Runs `work` on the pool and answers its result where the caller runs. The
// waiting frame holds the pool: when the runtime goes with the wait still in it,
// the frame is released after the pool's owner, and must not reach a freed pool.
template <class F>
boost::asio::awaitable<std::invoke_result_t<F>> on_pool(std::shared_ptr<boost::asio::thread_pool> pool, F work)
{
    auto running = boost::asio::co_spawn(*pool, pool_detail::run_work(std::move(work)), boost::asio::use_awaitable);
    co_return co_await std::move(running);
}

}  // namespace server_router
