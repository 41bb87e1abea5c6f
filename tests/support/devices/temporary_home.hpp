#pragma once
// One installation's home for a test: a data folder of its own (removed at the
// end), an in-memory credential store, the local store context and the backend
// account over them. Made with a fake backend and a user, it is signed in there
// as that user; made with a SignedIn, on whatever server issued its tokens; made
// without, it is signed out.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend_auth/backend.hpp"
#include "fake_backend/fake_backend.hpp"
#include "local_store/context.hpp"
#include "local_store/database.hpp"
#include "local_store/meta.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/secrets.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "sqlite/statement.hpp"
#include "store_runs/opened_stores.hpp"
#include "temporary_folder/temporary_folder.hpp"

namespace devices {

// A session some server issued, and where that server answers.
struct SignedIn {
    std::string base_url;
    std::string user_id;
    std::string access_token;
    std::string refresh_token;
};

using temporary_folder::TemporaryFolder;

class TemporaryHome {
public:
    TemporaryHome()
        : TemporaryHome(std::optional<SignedIn>())
    {
    }
    TemporaryHome(fake_backend::FakeBackend& server, const std::string& user_id)
        : TemporaryHome(std::optional<SignedIn>(issued_by(server, user_id)))
    {
    }
    explicit TemporaryHome(const SignedIn& account)
        : TemporaryHome(std::optional<SignedIn>(account))
    {
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::filesystem::path& folder() const { return folder_.path(); }
    const local_store::StoreContext& context() const { return *store_; }
    // The signed-in user's store, opened anew as a run would open it; earlier
    // ones stay open while the home lives.
    local_store::UserStore& store() { return runs_.open(*store_); }
    backend_auth::Backend& backend() { return *backend_; }
    // The signed-in user's session, taken anew as a run would take it.
    backend_auth::Session& session() { return runs_.begin(*backend_); }
    const std::shared_ptr<local_store::StoreContext>& shared_store() const { return store_; }
    const std::shared_ptr<backend_auth::Backend>& shared_backend() const { return backend_; }

    void set_meta(std::string_view key, std::string_view value)
    {
        ASSERT_TRUE(local_store::set_sync_meta(store().connection(), key, value));
    }
    void sync_v2(bool on) { set_meta("feature:sync_v2", on ? "1" : "0"); }

    // The one number a query answers.
    std::int64_t count(const std::string& sql)
    {
        auto statement = store().connection().prepare(sql);
        EXPECT_TRUE(statement) << statement.error();
        EXPECT_TRUE(*statement->step());
        return *statement->integer(0);
    }
    // Live (not deleted) objects of a collection, queues included.
    std::int64_t objects(std::string_view collection)
    {
        return count("SELECT COUNT(*) FROM sync_objects WHERE deleted = 0 AND collection = '" +
                     std::string(collection) + "'");
    }
    std::vector<std::string> dirty(std::string_view collection)
    {
        auto rows = local_store::list_dirty_objects(store(), collection);
        EXPECT_TRUE(rows) << rows.error();
        std::vector<std::string> found;
        for (const auto& row : rows.value_or(std::vector<local_store::DirtyObject>{}))
            found.push_back(row.object_id);
        return found;
    }

private:
    static SignedIn issued_by(fake_backend::FakeBackend& server, const std::string& user_id)
    {
        auto session = server.issue_session(user_id);
        return SignedIn{server.base_url(), user_id, session.access_token, session.refresh_token};
    }

    explicit TemporaryHome(const std::optional<SignedIn>& account)
    {
        auto credentials = std::make_shared<platform::credentials::MemoryCredentialStore>();
        auto config = backend_auth::default_backend_config();
        if (account) {
            using namespace local_store;
            EXPECT_TRUE(write_secret(*credentials, backend_access_token_entry, account->access_token));
            EXPECT_TRUE(write_secret(*credentials, backend_refresh_token_entry, account->refresh_token));
            EXPECT_TRUE(write_secret(*credentials, backend_user_id_entry, account->user_id));
            config.default_base_url = account->base_url;
        }
        backend_ = std::make_shared<backend_auth::Backend>(credentials, backend_auth::BackendHooks{}, config);
        store_ = std::make_shared<local_store::StoreContext>(folder_.path(), credentials);
    }

    TemporaryFolder folder_;  // first made, last removed
    std::shared_ptr<backend_auth::Backend> backend_;
    std::shared_ptr<local_store::StoreContext> store_;
    store_runs::OpenedStores runs_;  // closed before the folder goes
};

}  // namespace devices
