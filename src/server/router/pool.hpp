#pragma once
// Blocking work (password hashing, reading a document) on a bounded pool of
// its own, so that it never stalls the request threads.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace server_router {

namespace pool_detail {
template <class F>
boost::asio::awaitable<std::invoke_result_t<F>> run_work(F work)
{
    co_return work();
}
}  // namespace pool_detail

// A bounded pool for blocking work, joined when its owner stops. Work handed
// over before the join is waited for by it, its answer included; work handed
// over after runs where its caller runs. (A joined pool never runs what reaches
// it later: the caller's frame would wait in its queue for ever, holding the
// pool, and the request would go unanswered with its connection open.)
class WorkPool {
public:
    explicit WorkPool(std::size_t threads)
        : shared_(std::make_shared<Shared>(threads))
    {
    }

    void join()
    {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->joined = true;
        }
        shared_->pool.join();
    }

    // Runs `work` on the pool and answers its result where the caller runs. The
    // waiting frame holds the pool: when the runtime goes with the wait still in
    // it, the frame is released after the pool's owner, and must not reach a
    // freed pool. Its hold keeps the join waiting until the answer is taken.
    template <class F>
    boost::asio::awaitable<std::invoke_result_t<F>> run(F work) const
    {
        const std::shared_ptr<Shared> shared = shared_;
        auto hold = shared->hold();
        if (!hold)
            co_return work();
        auto running =
            boost::asio::co_spawn(shared->pool, pool_detail::run_work(std::move(work)), boost::asio::use_awaitable);
        co_return co_await std::move(running);
    }

private:
    using Hold = boost::asio::executor_work_guard<boost::asio::thread_pool::executor_type>;

    struct Shared {
        explicit Shared(std::size_t threads)
            : pool(threads)
        {
        }
        std::optional<Hold> hold()
        {
            std::lock_guard lock(mutex);
            if (joined)
                return std::nullopt;
            return boost::asio::make_work_guard(pool.get_executor());
        }
        boost::asio::thread_pool pool;
        std::mutex mutex;
        bool joined = false;
    };
    std::shared_ptr<Shared> shared_;
};

}  // namespace server_router
