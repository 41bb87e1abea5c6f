/*
 * Keeps the server's settings in the user's store and its access token in the credential store,
 * and combines both with the running server's state into one status. Tokens are made in one place,
 * new_access_token, and reach callers through regenerate_token, which stores them first;
 * load_or_create_token falls back on it. A failed step ends its function at once through TRY, with
 * the error passed to the caller.
 */
#include "mcp_server/settings.hpp"

#include "base64/base64.hpp"
#include "local_store/declared_record_policy.hpp"
#include "local_store/guarded_write.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/secrets.hpp"
#include "result/try.hpp"
#include "json/write.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace mcp_server {
namespace {

using SettingsPolicy = local_store::DeclaredRecordPolicy<records::McpConfig>;

std::expected<void, std::string> fill_random(std::span<std::uint8_t> bytes)
{
    std::size_t filled = 0;
    // getrandom may deliver less than asked. If the first call gives 20 of 32 bytes, the next asks
    // for 12 at offset 20, so success means the whole span is filled.
    while (filled < bytes.size()) {
        ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            // A signal interrupted the call before any bytes arrived; nothing is counted and the
            // same request is repeated.
            if (errno == EINTR)
                continue;
            return std::unexpected(fmt::format("the system's random source failed: {}", std::strerror(errno)));
        }
        filled += static_cast<std::size_t>(got);
    }
    return {};
}

}  // namespace

std::expected<std::optional<records::McpConfig>, std::string> read_settings(local_store::UserStore& store)
{
    return local_store::get_object<SettingsPolicy>(store, settings_collection, settings_object_id);
}

std::expected<void, std::string> write_settings(local_store::UserStore& store, const records::McpConfig& settings)
{
    // Written as a clean copy without outbox rows: nothing ever pushes it. The
    // row is replaced only as it was read, so two writes at once never mix.
    auto seen = TRY(local_store::read_row_version(store, settings_collection, settings_object_id));
    auto written = TRY(local_store::store_pulled_object(store, settings_collection, settings_object_id,
                                                        json::to_value(settings), 0, seen));
    if (!written.written)
        return std::unexpected(std::string("the MCP server settings changed while they were being written; try again"));
    return {};
}

std::expected<std::string, std::string> new_access_token()
{
    std::array<std::uint8_t, 32> bytes{};
    TRY(fill_random(bytes));
    return base64::encode(bytes, base64::url_safe_unpadded);
}

std::expected<std::string, std::string> load_or_create_token(platform::credentials::CredentialStore& credentials)
{
    // A failed read is returned as an error and not taken for a missing token. Otherwise a passing
    // fault in the credential store would replace the token clients already use.
    auto stored = TRY(local_store::read_secret(credentials, local_store::mcp_server_token_entry));
    if (stored) {
        auto trimmed = local_store::trim_unicode_white_space(*stored);
        // A stored token of nothing but white space counts as none and is replaced.
        if (!trimmed.empty())
            return std::string(trimmed);
    }
    return regenerate_token(credentials);
}

std::expected<std::string, std::string> regenerate_token(platform::credentials::CredentialStore& credentials)
{
    auto token = TRY(new_access_token());
    // Stored before it is returned, so no caller is given a token that was not saved.
    TRY(local_store::write_secret(credentials, local_store::mcp_server_token_entry, token));
    return token;
}

std::string endpoint_url(std::uint16_t port) { return fmt::format("http://127.0.0.1:{}{}", port, "/mcp"); }

std::expected<records::McpStatus, std::string> build_status(local_store::UserStore& store,
                                                            platform::credentials::CredentialStore& credentials,
                                                            const RuntimeView& runtime)
{
    auto settings = TRY(read_settings(store));
    records::McpStatus status;
    status.running = runtime.running;
    // The port in use wins over the stored one, and that over the default: running on 7400 with
    // 7500 stored shows 7400.
    status.port = runtime.bound_port.value_or(settings ? settings->port : default_port);
    status.url = endpoint_url(status.port);
    // This can create and store a token, so asking for the status is not purely a read.
    status.token = TRY(load_or_create_token(credentials));
    status.error = runtime.last_error;
    status.enabled = settings && settings->enabled;
    return status;
}

}  // namespace mcp_server
