/*
 * Opens the current user's store for one run and hands out the pieces that run works with. open()
 * settles the user id first, since the file path, the pooled connection, the writer and the key
 * entry's name all follow from it. The key and the writer are fetched on first request and then
 * kept in the store.
 */
#include "local_store/user_store.hpp"

#include "result/try.hpp"

#include <cstdio>
#include <cstdlib>

namespace local_store {

std::expected<UserStore, std::string> UserStore::open(const StoreContext& context)
{
    TRY(ensure_data_folder(context));
    auto user_id = TRY(read_user_id(context));
    auto path = local_store_path(context, user_id);
    auto connection = TRY(context.connections->take(path, [&] { return open_local_store(context, user_id); }));
    TRY(keep_to_current_form(connection.connection(), path));
    return UserStore(context, std::move(user_id), std::move(path), std::move(connection));
}

std::expected<const VaultKey*, std::string> UserStore::vault_key()
{
    if (!key_)
        key_ = TRY(load_local_vault_key(*this));
    // Points into this store, so it is valid only while the store is neither moved nor destroyed.
    return &*key_;
}

std::expected<void, std::string> UserStore::ensure_same_user() const
{
    auto signed_in = TRY(read_user_id(*context_));
    if (signed_in != user_id_)
        return std::unexpected(std::string(user_changed_text));
    return {};
}

std::expected<std::shared_ptr<SharedWriter>, std::string> UserStore::shared_writer()
{
    // One for the whole run, as its own connection is.
    if (!writer_)
        writer_ = TRY(context_->connections->writer(
            path_, [&] { return open_local_store(*context_, user_id_, sqlite::CommitSync::by_the_caller); }));
    return writer_;
}

std::unique_lock<std::mutex> UserStore::lock_sync(std::string_view collection) const
{
    if (writing_) {
        // Would wait, inside a turn, on a run that may be waiting for this turn's commit.
        std::fputs("zintra: a store lock was taken inside a write transaction\n", stderr);
        std::abort();
    }
    return std::unique_lock(context_->locks->sync_of(path_, collection));
}

std::mutex& StoreLocks::sync_of(const std::filesystem::path& file, std::string_view collection)
{
    // The newline parts path from collection: without it, "/d/ab" with "c" and "/d/a" with "bc"
    // would share one mutex.
    std::string key = file.string();
    key.push_back('\n');
    key.append(collection);
    std::lock_guard lock(registry_);
    auto& slot = sync_[key];
    // Held by pointer, so the mutex keeps its address after the registry lock is released.
    if (!slot)
        slot = std::make_unique<std::mutex>();
    return *slot;
}

}  // namespace local_store
