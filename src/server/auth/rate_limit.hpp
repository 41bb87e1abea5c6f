#pragma once
// Counts events per key in a sliding window, so that a key past its limit is
// told how long to wait.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "server/router/router.hpp"

namespace server_auth {

class RateLimit {
public:
    RateLimit(std::size_t limit, std::chrono::milliseconds window)
        : limit_(limit)
        , window_(window.count())
    {
    }

    // The seconds to wait (at least 1) when `key` has used its limit at `now_ms`.
    std::optional<std::int64_t> retry_after(const std::string& key, std::int64_t now_ms);
    void record(const std::string& key, std::int64_t now_ms);
    void clear(const std::string& key);

private:
    void forget_old(std::deque<std::int64_t>& times, std::int64_t now_ms) const;

    std::size_t limit_;
    std::int64_t window_;
    std::mutex mutex_;
    std::map<std::string, std::deque<std::int64_t>> events_;
};

// 429 with `retryAfter` in the error body (and a Retry-After header).
server_router::Response too_many_requests(std::int64_t retry_after);

}  // namespace server_auth
