/*
 * Keeps secrets in a map under a (service, account) key and guards all state with one mutex. Each
 * operation is counted first, then checked against the failure message, and only then touches the
 * map, so a failing store still counts calls and keeps its entries unchanged.
 */
#include "platform/credentials/memory_credential_store.hpp"

namespace platform::credentials {

std::expected<std::optional<std::string>, std::string> MemoryCredentialStore::get(std::string_view service,
                                                                                  std::string_view account)
{
    std::lock_guard lock(mutex_);
    ++calls_;
    if (failure_)
        return std::unexpected(*failure_);
    // Service and account form one key, so the same account name under two services gives two
    // entries.
    auto found = entries_.find(Key(service, account));
    if (found == entries_.end())
        return std::optional<std::string>{};
    return found->second;
}

std::expected<void, std::string> MemoryCredentialStore::set(std::string_view service, std::string_view account,
                                                            std::string_view secret)
{
    std::lock_guard lock(mutex_);
    ++calls_;
    if (failure_)
        return std::unexpected(*failure_);
    entries_[Key(service, account)] = std::string(secret);
    return {};
}

std::expected<void, std::string> MemoryCredentialStore::remove(std::string_view service, std::string_view account)
{
    std::lock_guard lock(mutex_);
    ++calls_;
    if (failure_)
        return std::unexpected(*failure_);
    // Erasing a key that isn't there does nothing, which makes removal of a missing entry a
    // success.
    entries_.erase(Key(service, account));
    return {};
}

void MemoryCredentialStore::fail_with(std::optional<std::string> message)
{
    std::lock_guard lock(mutex_);
    // Passing std::nullopt ends the failure; entries stored before it are readable again.
    failure_ = std::move(message);
}

int MemoryCredentialStore::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

}  // namespace platform::credentials
