#pragma once
// The store of one user, opened once for one run (a command, a push, a pull):
// the user id read when the run starts, one connection to that user's file
// (kept open for the next run when this one ends), and the user's vault key,
// read from the credential store on first use.
//
// Every step of a run works on this one store, so a sign-out or a sign-in as
// someone else while the run waits on the network never sends its writes to
// another user's file. Runs that wait call ensure_same_user() after each
// wait and stop when the signed-in user has changed.
//
// A store is used by one thread at a time.
//
// Writes of several statements go through WriteTransaction
// (write_transaction.hpp), which runs them on the file's shared writer.
#include "local_store/connection_pool.hpp"
#include "local_store/context.hpp"
#include "local_store/database.hpp"
#include "local_store/vault.hpp"
#include "sqlite/connection.hpp"

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace local_store {

class UserStore {
public:
    // The signed-in user's store (the signed-out store when nobody is signed in).
    static std::expected<UserStore, std::string> open(const StoreContext& context);

    const StoreContext& context() const { return *context_; }
    const UserId& user_id() const { return user_id_; }
    const std::filesystem::path& path() const { return path_; }
    // The run's own connection; inside a WriteTransaction, the writer's.
    sqlite::Connection& connection() { return writing_ ? writing_->connection() : connection_.connection(); }

    // The user's vault key; loaded once, so that reading nothing never creates one.
    std::expected<const VaultKey*, std::string> vault_key();

    // Fails when the user signed in now is not the one the store was opened for.
    std::expected<void, std::string> ensure_same_user() const;

    // Held by a push or a pull, so that two of one collection never interleave.
    // Never taken inside a WriteTransaction: a run holding one may be waiting
    // for the commit that this write's turn is part of.
    std::unique_lock<std::mutex> lock_sync(std::string_view collection) const;

private:
    friend class WriteTransaction;
    std::expected<std::shared_ptr<SharedWriter>, std::string> shared_writer();

    UserStore(const StoreContext& context, UserId user_id, std::filesystem::path path, PooledConnection connection)
        : context_(&context)
        , user_id_(std::move(user_id))
        , path_(std::move(path))
        , connection_(std::move(connection))
    {
    }

    const StoreContext* context_;
    UserId user_id_;
    std::filesystem::path path_;
    PooledConnection connection_;
    std::optional<VaultKey> key_;
    std::shared_ptr<SharedWriter> writer_;  // taken at the run's first write
    SharedWriter* writing_ = nullptr;  // the writer while a WriteTransaction is open
};

inline constexpr std::string_view user_changed_text =
    "The signed-in user changed while this was running; it was stopped so that nothing reaches another user's data";

}  // namespace local_store
