/*
 * Answers the questions a realtime client asks about its session from values the test sets. A
 * connection attempt gets the current user and token from begin, which also notes the time, and
 * renew_rejected swaps in the renewed token when the server has turned the current one down.
 * Strings and times are shared between the threads of test and client under one mutex; the flag
 * and the counter are atomic instead.
 */
#pragma once
// A session that the test controls: signed in or not, as which user, the
// token it hands out, and the token a renewal gives.
#include "realtime/session_access.hpp"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

namespace fake_sockets {

class FakeSession final : public realtime::SessionAccess {
public:
    explicit FakeSession(std::string base_url)
        : base_url_(std::move(base_url))
    {
    }

    bool signed_in() override { return signed_in_; }
    // Does not look at `signed_in_`: a caller that asks while signed out still gets a token, and
    // the attempt is recorded.
    std::expected<realtime::SocketSession, std::string> begin() override
    {
        std::lock_guard lock(mutex_);
        attempts_.push_back(std::chrono::steady_clock::now());
        return realtime::SocketSession{user_id_, token_};
    }
    // When each connection attempt asked for its token.
    std::vector<std::chrono::steady_clock::time_point> attempts()
    {
        std::lock_guard lock(mutex_);
        return attempts_;
    }
    std::expected<void, std::string> renew_rejected(realtime::SocketSession& session) override
    {
        // Counted before the user is checked, so failed renewals count too.
        ++renewals;
        std::lock_guard lock(mutex_);
        if (session.user_id != user_id_)
            return std::unexpected(std::string("the signed-in user changed"));
        // The first renewal turns "token-1" into "token-2". Later ones give "token-2" again until
        // set_tokens changes it.
        token_ = renewed_token_;
        session.access_token = token_;
        return {};
    }
    std::expected<std::string, std::string> base_url() override { return base_url_; }
    std::string client_id() override { return "own-client"; }
    std::expected<std::optional<std::string>, std::string> user_id() override
    {
        std::lock_guard lock(mutex_);
        return user_id_;
    }

    void set_signed_in(bool on) { signed_in_ = on; }
    void set_user_id(std::optional<std::string> user_id)
    {
        std::lock_guard lock(mutex_);
        user_id_ = std::move(user_id);
    }
    void set_tokens(std::string current, std::string renewed)
    {
        std::lock_guard lock(mutex_);
        token_ = std::move(current);
        renewed_token_ = std::move(renewed);
    }

    std::atomic<int> renewals{0};

private:
    std::string base_url_;
    std::atomic<bool> signed_in_{true};
    std::mutex mutex_;
    std::string token_ = "token-1";
    std::string renewed_token_ = "token-2";
    std::vector<std::chrono::steady_clock::time_point> attempts_;
    std::optional<std::string> user_id_;
};

}  // namespace fake_sockets
