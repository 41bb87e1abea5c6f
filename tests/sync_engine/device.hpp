#pragma once
// One simulated installation: its own data folder and credential store, a
// session on the shared fake backend, and the sync transport over the real
// HTTP client. Two devices signed in as one user share the backend's
// workspace, as two computers of one user do.
#include "backend_auth/backend.hpp"
#include "fake_backend/fake_backend.hpp"
#include "local_store/context.hpp"
#include "local_store/database.hpp"
#include "local_store/json_value_policy.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/secrets.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "sqlite/statement.hpp"
#include "sync_engine/backend_transport.hpp"
#include "sync_engine/guarded_apply.hpp"
#include "sync_engine/pull.hpp"
#include "sync_engine/push.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace sync_test {

class Device {
public:
    Device(fake_backend::FakeBackend& server, const std::string& user_id)
    {
        char pattern[] = "/tmp/zintra-sync-XXXXXX";
        folder_ = mkdtemp(pattern);
        credentials_ = std::make_shared<platform::credentials::MemoryCredentialStore>();
        auto session = server.issue_session(user_id);
        using namespace local_store;
        EXPECT_TRUE(write_secret(*credentials_, backend_access_token_entry, session.access_token));
        EXPECT_TRUE(write_secret(*credentials_, backend_refresh_token_entry, session.refresh_token));
        EXPECT_TRUE(write_secret(*credentials_, backend_user_id_entry, user_id));
        auto config = backend_auth::default_backend_config();
        config.default_base_url = server.base_url();
        backend_ = std::make_unique<backend_auth::Backend>(credentials_, backend_auth::BackendHooks{}, config);
        store_ = std::make_unique<local_store::StoreContext>(folder_, credentials_);
        transport_ = std::make_unique<sync_engine::BackendSyncTransport>(*backend_);
    }
    ~Device() { std::filesystem::remove_all(folder_); }

    const local_store::StoreContext& store() const { return *store_; }
    sync_engine::SyncTransport& transport() { return *transport_; }

    // A local save as the collection stores make it: object and outbox rows, then the dirty mark.
    void save(const std::string& collection, const std::string& id, const json::Value& value)
    {
        auto put = local_store::put_object<local_store::JsonValuePolicy>(store(), collection, id, value);
        ASSERT_TRUE(put) << put.error();
        auto marked = local_store::mark_object_dirty(store(), collection, id);
        ASSERT_TRUE(marked) << marked.error();
    }
    void remove(const std::string& collection, const std::string& id)
    {
        auto written = local_store::write_tombstone(store(), collection, id, local_store::delete_marker(id));
        ASSERT_TRUE(written) << written.error();
        auto marked = local_store::mark_object_dirty(store(), collection, id);
        ASSERT_TRUE(marked) << marked.error();
    }

    std::optional<json::Value> read(const std::string& collection, const std::string& id)
    {
        auto object = local_store::get_object<local_store::JsonValuePolicy>(store(), collection, id);
        EXPECT_TRUE(object) << object.error();
        return object ? *object : std::nullopt;
    }

    std::expected<void, std::string> push(const std::string& collection)
    {
        sync_engine::NoopStaleAckHandler handler;
        return sync_engine::push_dirty_objects(store(), transport(), collection, handler);
    }
    std::expected<void, std::string> pull(const std::string& collection)
    {
        return sync_engine::pull_changes(store(), transport(), collection);
    }

    std::vector<std::string> dirty(const std::string& collection)
    {
        auto rows = local_store::list_dirty_objects(store(), collection);
        EXPECT_TRUE(rows) << rows.error();
        std::vector<std::string> ids;
        if (rows)
            for (const auto& row : *rows)
                ids.push_back(row.object_id);
        return ids;
    }

    std::int64_t count(const std::string& sql)
    {
        auto connection = local_store::open_local_store(store());
        EXPECT_TRUE(connection) << connection.error();
        auto statement = connection->prepare(sql);
        EXPECT_TRUE(statement) << statement.error();
        EXPECT_TRUE(*statement->step());
        return *statement->integer(0);
    }

private:
    std::filesystem::path folder_;
    std::shared_ptr<platform::credentials::MemoryCredentialStore> credentials_;
    std::unique_ptr<backend_auth::Backend> backend_;
    std::unique_ptr<local_store::StoreContext> store_;
    std::unique_ptr<sync_engine::BackendSyncTransport> transport_;
};

}  // namespace sync_test
