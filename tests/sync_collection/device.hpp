/*
 * Lets a test run commands by name against a throwaway installation and then look at what they
 * left in its database. The private constructor builds the folder, credentials, backend and store,
 * and puts the last two into the state that the app handle points at. A command is looked up in
 * the table and run with that handle, while the inspecting methods open the same store directly,
 * without going through a command. Failures inside the helpers are reported as gtest expectations,
 * so the helpers belong inside a running test.
 */
#pragma once
// One installation as the collection commands see it: its own data folder and
// credential store, the managed store context and backend, and the command
// table of the tasks, overlays, categories and zones modules. A device made
// with a fake backend and a user is signed in there; one made without is
// signed out.
#include "backend_auth/backend.hpp"
#include "categories_store/commands.hpp"
#include "command/command.hpp"
#include "command/managed_state.hpp"
#include "fake_backend/fake_backend.hpp"
#include "local_store/context.hpp"
#include "local_store/database.hpp"
#include "local_store/meta.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/secrets.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "sqlite/statement.hpp"
#include "task_overlays_store/commands.hpp"
#include "tasks_store/commands.hpp"
#include "zones_store/commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace collection_test {

inline std::vector<command::CommandEntry> collection_commands()
{
    std::vector<command::CommandEntry> all;
    // The modules' order matters only if two entries share a name: the lookup in invoke takes the
    // first match, so the earlier module would win.
    for (auto list : {tasks_store::commands(), task_overlays_store::commands(), categories_store::commands(),
                      zones_store::commands()})
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

class Device {
public:
    // A null server selects the private constructor, since nullptr cannot bind to the reference
    // the public one takes.
    Device()
        : Device(nullptr, {})
    {
    }
    Device(fake_backend::FakeBackend& server, const std::string& user_id)
        : Device(&server, user_id)
    {
    }
    ~Device() { std::filesystem::remove_all(folder_); }
    // A copy would share the folder, and whichever went first would delete it under the other; its
    // app handle would also still point at the state of the original.
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // An unknown name comes back as an error, just as a failing command does, so a test that
    // expects failure should check the message too.
    command::CommandResult invoke(std::string_view name, const json::Value& args = json::Value::object())
    {
        auto found = std::ranges::find_if(commands_, [&](const auto& entry) { return entry.name == name; });
        if (found == commands_.end())
            return std::unexpected("no command " + std::string(name));
        return found->run(command::CallContext{name, args, "main", app_});
    }

    // The reply of a command that must succeed.
    json::Value ok(std::string_view name, const json::Value& args = json::Value::object())
    {
        auto reply = invoke(name, args);
        // The error is read only when the expectation fails, because gtest evaluates the streamed
        // message on that path alone.
        EXPECT_TRUE(reply) << name << ": " << reply.error();
        return reply ? *reply : json::Value();
    }

    // The ids of a list reply, in order.
    std::vector<std::string> ids(std::string_view list_command)
    {
        std::vector<std::string> listed;
        for (const auto& record : ok(list_command))
            listed.push_back(record.at("id").get<std::string>());
        return listed;
    }

    // ASSERT_TRUE returns from the enclosing function, which is why this returns void; the calling
    // test itself runs on after a failure.
    void set_meta(std::string_view key, std::string_view value)
    {
        auto connection = local_store::open_local_store(*store_);
        ASSERT_TRUE(connection) << connection.error();
        ASSERT_TRUE(local_store::set_sync_meta(*connection, key, value));
    }
    // Off is stored as an explicit "0" and does not remove the key.
    void sync_v2(bool on) { set_meta("feature:sync_v2", on ? "1" : "0"); }

    // Reads only the first column of the first row, so the query must yield an integer there, as
    // SELECT COUNT(*) does.
    std::int64_t count(const std::string& sql)
    {
        auto connection = local_store::open_local_store(*store_);
        EXPECT_TRUE(connection) << connection.error();
        auto statement = connection->prepare(sql);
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
        auto rows = local_store::list_dirty_objects(*store_, collection);
        EXPECT_TRUE(rows) << rows.error();
        std::vector<std::string> found;
        // A failed read is reported above and then yields an empty list.
        for (const auto& row : rows.value_or(std::vector<local_store::DirtyObject>{}))
            found.push_back(row.object_id);
        return found;
    }

    const local_store::StoreContext& store() const { return *store_; }
    backend_auth::Backend& backend() { return *backend_; }

private:
    Device(fake_backend::FakeBackend* server, const std::string& user_id)
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/zintra-collection-XXXXXX";
        folder_ = mkdtemp(pattern);
        auto credentials = std::make_shared<platform::credentials::MemoryCredentialStore>();
        auto config = backend_auth::default_backend_config();
        // The session entries and the base URL are set before the backend is constructed from
        // them; without a server the default configuration stays as it is.
        if (server) {
            auto session = server->issue_session(user_id);
            using namespace local_store;
            EXPECT_TRUE(write_secret(*credentials, backend_access_token_entry, session.access_token));
            EXPECT_TRUE(write_secret(*credentials, backend_refresh_token_entry, session.refresh_token));
            EXPECT_TRUE(write_secret(*credentials, backend_user_id_entry, user_id));
            config.default_base_url = server->base_url();
        }
        backend_ = std::make_shared<backend_auth::Backend>(credentials, backend_auth::BackendHooks{}, config);
        // Store and backend share one credential store, so both see the same signed-in user.
        store_ = std::make_shared<local_store::StoreContext>(folder_, credentials);
        state_.manage(store_);
        state_.manage(backend_);
        app_.state = &state_;
    }

    std::filesystem::path folder_;
    std::shared_ptr<backend_auth::Backend> backend_;
    std::shared_ptr<local_store::StoreContext> store_;
    command::ManagedState state_;
    command::AppHandle app_;
    std::vector<command::CommandEntry> commands_ = collection_commands();
};

}  // namespace collection_test
