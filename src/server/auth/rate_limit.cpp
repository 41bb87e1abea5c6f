/*
 * Keeps the times of recent events per key, oldest first, and works out from the oldest one how
 * long a key at its limit must wait. Asking and recording are separate calls, each under the
 * mutex, so a question uses up nothing. The 429 answer is built here too.
 */
#include "server/auth/rate_limit.hpp"

#include "json/value.hpp"

namespace server_auth {

void RateLimit::forget_old(std::deque<std::int64_t>& times, std::int64_t now_ms) const
{
    // An event exactly one window old no longer counts, so the wait worked out below is above
    // zero.
    while (!times.empty() && times.front() <= now_ms - window_)
        times.pop_front();
}

std::optional<std::int64_t> RateLimit::retry_after(const std::string& key, std::int64_t now_ms)
{
    std::lock_guard lock(mutex_);
    auto found = events_.find(key);
    if (found == events_.end())
        return std::nullopt;
    forget_old(found->second, now_ms);
    if (found->second.empty()) {
        // Drops the key with its last event, so that the map does not keep it.
        events_.erase(found);
        return std::nullopt;
    }
    if (found->second.size() < limit_)
        return std::nullopt;
    // The oldest event leaves the window first. With a window of 900,000 ms, an oldest event at
    // 100,000 and now at 400,500, 599,500 ms remain, rounded up to 600 seconds.
    std::int64_t wait_ms = found->second.front() + window_ - now_ms;
    return std::max<std::int64_t>(1, (wait_ms + 999) / 1000);
}

void RateLimit::record(const std::string& key, std::int64_t now_ms)
{
    // Does not look at the limit: refusing is left to retry_after.
    std::lock_guard lock(mutex_);
    auto& times = events_[key];
    forget_old(times, now_ms);
    times.push_back(now_ms);
}

void RateLimit::clear(const std::string& key)
{
    std::lock_guard lock(mutex_);
    events_.erase(key);
}

server_router::Response too_many_requests(std::int64_t retry_after)
{
    json::Value body = {{"error",
                         {{"code", "too_many_requests"},
                          {"message", "Too many requests. Try again in " + std::to_string(retry_after) + " seconds."},
                          {"retryAfter", retry_after}}}};
    server_router::Response response = server_router::json_response(429, body.dump());
    response.headers.push_back({"Retry-After", std::to_string(retry_after)});
    return response;
}

}  // namespace server_auth
