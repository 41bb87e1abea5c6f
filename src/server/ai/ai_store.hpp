#pragma once
// What the assistant keeps per user: its memory ("# MEMORY.md") and the user's
// profile ("# USER.md"), sealed under the user's data key like every record, and
// the tokens and voice seconds spent each month against the budgets.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "server/store/database.hpp"
#include "server/store/vault.hpp"

namespace server_ai {

enum class Document { memory, profile };

inline constexpr std::string_view empty_memory = "# MEMORY.md\n";
inline constexpr std::string_view empty_profile = "# USER.md\n";

class AiStore {
public:
    AiStore(server_store::Database& database, const server_store::Vault& vault);

    // Makes the tables when they are missing.
    std::expected<void, std::string> prepare();

    // The document, or its empty form when there is none.
    std::expected<std::string, std::string> read(const std::string& user_id, Document document);
    std::expected<void, std::string> write(const std::string& user_id, Document document, const std::string& text,
                                           std::int64_t now);
    std::expected<void, std::string> erase(const std::string& user_id, Document document);
    // Everything kept for the user, inside the caller's transaction (the account's deletion).
    static std::expected<void, std::string> erase_user(server_store::Connection& connection,
                                                       const std::string& user_id);

    // Tokens spent in the month of `now` (UTC).
    std::expected<std::int64_t, std::string> tokens_this_month(const std::string& user_id, std::int64_t now);
    std::expected<void, std::string> add_tokens(const std::string& user_id, std::int64_t now, std::int64_t tokens_in,
                                                std::int64_t tokens_out);

    // Seconds of voice conversation in the month of `now` (UTC).
    std::expected<std::int64_t, std::string> voice_seconds_this_month(const std::string& user_id, std::int64_t now);
    std::expected<void, std::string> add_voice_seconds(const std::string& user_id, std::int64_t now,
                                                       std::int64_t seconds);

private:
    server_store::Database& database_;
    const server_store::Vault& vault_;
};

}  // namespace server_ai
