#pragma once
// A signed-out program pointed at a fresh fake backend, with an in-memory
// credential store, a private temporary folder for exports, and short
// time-outs so that fault tests finish quickly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>

#include "backend_auth/backend.hpp"
#include "backend_auth/run_session.hpp"
#include "fake_backend/fake_backend.hpp"
#include "local_store/secrets.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "temporary_folder/temporary_folder.hpp"

namespace backend_test {

using namespace std::chrono_literals;

// A credential store whose writes and deletions of chosen entries fail, as a locked store's would.
class PickyCredentialStore final : public platform::credentials::CredentialStore {
public:
    std::expected<std::optional<std::string>, std::string> get(std::string_view service,
                                                               std::string_view account) override
    {
        return inner.get(service, account);
    }
    std::expected<void, std::string> set(std::string_view service, std::string_view account,
                                         std::string_view secret) override
    {
        if (refused_writes.contains(std::string(account)))
            return std::unexpected("credential store is locked");
        return inner.set(service, account, secret);
    }
    std::expected<void, std::string> remove(std::string_view service, std::string_view account) override
    {
        if (refused_deletions.contains(std::string(account)))
            return std::unexpected("credential store is locked");
        return inner.remove(service, account);
    }

    platform::credentials::MemoryCredentialStore inner;
    std::set<std::string> refused_writes;
    std::set<std::string> refused_deletions;
};

class BackendFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder / "Downloads");
        std::filesystem::create_directories(folder / "Documents");
        backend = std::make_unique<backend_auth::Backend>(store, hooks(), config());
        backend->user_caches().add([this] { ++cache_clears; });
    }

    backend_auth::BackendHooks hooks()
    {
        backend_auth::BackendHooks hooks;
        hooks.stop_mcp_server = [this] { ++mcp_stops; };
        hooks.downloads_folder = [this]() -> std::expected<std::filesystem::path, std::string> {
            if (!downloads_available)
                return std::unexpected("unknown path");
            return folder / "Downloads";
        };
        hooks.documents_folder = [this]() -> std::expected<std::filesystem::path, std::string> {
            return folder / "Documents";
        };
        hooks.local_date = [] { return std::string("2026-12-17"); };
        return hooks;
    }

    backend_auth::BackendConfig config()
    {
        backend_auth::BackendConfig config{server.base_url()};
        config.shared_client.connect_timeout = 2s;
        config.shared_client.read_timeout = 1s;
        config.shared_client.total_timeout = 1500ms;
        return config;
    }

    std::optional<std::string> secret(std::string_view name) { return *local_store::read_secret(*store, name); }
    void set_secret(std::string_view name, std::string_view value)
    {
        ASSERT_TRUE(local_store::write_secret(*store, name, value));
    }

    // An account on the server and its session stored as a sign-in would.
    fake_backend::Session signed_in(std::string email = "ada@example.com")
    {
        auto user_id = server.add_account(email, "correct horse battery", "Ada");
        auto session = server.issue_session(user_id);
        set_secret(local_store::backend_base_url_entry, server.base_url());
        set_secret(local_store::backend_user_id_entry, session.user_id);
        set_secret(local_store::backend_access_token_entry, session.access_token);
        set_secret(local_store::backend_refresh_token_entry, session.refresh_token);
        server.clear_requests();
        return session;
    }

    // The session of a run that starts now, as a command would take it;
    // valid until the next call.
    backend_auth::Session& run_session()
    {
        auto begun = backend_auth::Session::begin(*backend);
        EXPECT_TRUE(begun) << begun.error();
        current_run_.emplace(std::move(*begun));
        return *current_run_;
    }

    bool session_entries_gone()
    {
        return !secret(local_store::backend_access_token_entry) && !secret(local_store::backend_refresh_token_entry) &&
               !secret(local_store::backend_user_id_entry);
    }

    temporary_folder::TemporaryFolder temporary{"zintra-backend-test"};  // removed after the backend
    fake_backend::FakeBackend server;
    std::shared_ptr<PickyCredentialStore> store = std::make_shared<PickyCredentialStore>();
    std::unique_ptr<backend_auth::Backend> backend;
    std::filesystem::path folder = temporary.path();
    std::atomic<int> cache_clears{0};
    std::atomic<int> mcp_stops{0};
    bool downloads_available = true;

private:
    std::optional<backend_auth::Session> current_run_;
};

}  // namespace backend_test
