#include "backend_auth/backend.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "backend_auth/base_url.hpp"
#include "local_store/random.hpp"
#include "local_store/secrets.hpp"

namespace backend_auth {
namespace {

constexpr std::string_view built_in_base_url = "https://api.zintra.app";

[[noreturn]] void fatal(std::string_view message)
{
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::abort();
}

// A folder under the home folder that must already exist.
FolderLookup home_subfolder(std::string name)
{
    return [name]() -> std::expected<std::filesystem::path, std::string> {
        const char* home = std::getenv("HOME");
        if (!home || !*home)
            return std::unexpected("unknown path");
        std::filesystem::path folder = std::filesystem::path(home) / name;
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error))
            return std::unexpected("unknown path");
        return folder;
    };
}

std::string today_local()
{
    auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return fmt::format("{:%Y-%m-%d}", local);
}

BackendHooks with_defaults(BackendHooks hooks)
{
    if (!hooks.stop_mcp_server)
        hooks.stop_mcp_server = [] {};
    if (!hooks.downloads_folder)
        hooks.downloads_folder = home_subfolder("Downloads");
    if (!hooks.documents_folder)
        hooks.documents_folder = home_subfolder("Documents");
    if (!hooks.local_date)
        hooks.local_date = today_local;
    return hooks;
}

}  // namespace

const std::string& default_backend_base_url()
{
    static const std::string url = [] {
        if (const char* configured = std::getenv("ZINTRA_BACKEND_URL"); configured && *configured) {
            auto valid = validate_endpoint_override(configured);
            if (valid)
                return *valid;
            std::fprintf(stderr, "Warning: ignoring ZINTRA_BACKEND_URL: %s\n", valid.error().c_str());
        }
        return std::string(built_in_base_url);
    }();
    return url;
}

BackendConfig default_backend_config() { return BackendConfig{default_backend_base_url()}; }

Backend::Backend(std::shared_ptr<platform::credentials::CredentialStore> store, BackendHooks hooks,
                 BackendConfig config)
    : store_(std::move(store))
    , hooks_(with_defaults(std::move(hooks)))
    , config_(std::move(config))
{
}

http::Client& Backend::shared_client()
{
    std::call_once(shared_once_, [this] {
        auto client = http::Client::build(config_.shared_client);
        if (!client)
            fatal("failed to build the shared HTTP client");
        shared_ = std::move(*client);
    });
    return *shared_;
}

http::Client& Backend::streaming_client()
{
    std::call_once(streaming_once_, [this] {
        auto client = http::Client::build(config_.streaming_client);
        if (!client)
            fatal("failed to build the streaming HTTP client");
        streaming_ = std::move(*client);
    });
    return *streaming_;
}

const std::string& Backend::client_id()
{
    std::call_once(client_id_once_, [this] {
        auto stored = local_store::read_secret(*store_, local_store::backend_client_id_entry);
        if (stored && *stored && !local_store::trim_unicode_white_space(**stored).empty()) {
            client_id_ = **stored;
            return;
        }
        // A failed write is no failure: this id serves the process, the next one makes its own.
        client_id_ = local_store::new_operation_id();
        (void)local_store::write_secret(*store_, local_store::backend_client_id_entry, client_id_);
    });
    return client_id_;
}

}  // namespace backend_auth
