#pragma once
// Access tokens recently found valid, by hash, so that a busy client's requests
// do not each cost a database read. An entry lasts 30 seconds at most, never past
// its token's or session's end, and goes at once when its session is revoked in
// this process.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace server_auth {

struct Principal {
    std::string user_id;
    std::string session_id;
    std::string device_id;
};

class TokenCache {
public:
    static constexpr std::int64_t lifetime_ms = 30'000;
    static constexpr std::size_t max_entries = 100'000;

    std::optional<Principal> find(const std::string& hash, std::int64_t now);
    // `valid_until`: when the token or its session ends, whichever comes first.
    void keep(const std::string& hash, const Principal& principal, std::int64_t valid_until, std::int64_t now);
    void forget_session(const std::string& session_id);

private:
    struct Entry {
        Principal principal;
        std::int64_t until;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace server_auth
