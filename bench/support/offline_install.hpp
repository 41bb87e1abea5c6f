#pragma once
// One installation in a folder of its own, signed out and offline, as the store
// benchmarks measure it: the store context, the backend and the managed state a
// command finds.
#include "backend_auth/backend.hpp"
#include "backend_auth/run_session.hpp"
#include "command/command.hpp"
#include "command/managed_state.hpp"
#include "local_store/user_store.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace bench {

class OfflineInstall {
public:
    // In a new temporary folder whose name starts with `name`; removed at the end.
    explicit OfflineInstall(std::string_view name);
    ~OfflineInstall();
    OfflineInstall(const OfflineInstall&) = delete;
    OfflineInstall& operator=(const OfflineInstall&) = delete;

    // The store opened anew, as each command opens it (stops the process if it cannot be).
    local_store::UserStore& store();
    // Closes the store that store() opened, so that commands find no other
    // connection to the file, as in the program.
    void close_store() { store_.reset(); }
    const local_store::StoreContext& context() const { return *context_; }
    backend_auth::Backend& backend() { return *backend_; }
    // The session a run of this installation takes: nobody signed in, so every
    // request answers "Sign in to cloud sync first".
    backend_auth::Session& session()
    {
        if (!session_)
            session_.emplace(*backend_auth::Session::begin(*backend_));
        return *session_;
    }
    // Runs the entry of `entries` named `name`, as the shell would from the main window.
    command::CommandReply run(const std::vector<command::CommandEntry>& entries, std::string_view name,
                              const json::Value& args = json::Value::object());

private:
    std::filesystem::path folder_;
    std::shared_ptr<local_store::StoreContext> context_;
    std::shared_ptr<backend_auth::Backend> backend_;
    std::optional<backend_auth::Session> session_;
    std::optional<local_store::UserStore> store_;
    command::ManagedState state_;
    command::AppHandle app_;
};

}  // namespace bench
