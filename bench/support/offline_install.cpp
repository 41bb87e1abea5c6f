/*
 * Builds a throwaway installation in a temporary folder, with credentials kept in memory and
 * shared by the store context and the backend. Both are registered in the managed state that the
 * app handle points to, which is how entries started by run() reach them.
 */
#include "offline_install.hpp"

#include "platform/credentials/memory_credential_store.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace bench {

OfflineInstall::OfflineInstall(std::string_view name)
{
    std::string pattern = "/tmp/zintra-" + std::string(name) + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    folder_ = pattern;
    auto credentials = std::make_shared<platform::credentials::MemoryCredentialStore>();
    context_ = std::make_shared<local_store::StoreContext>(folder_, credentials);
    backend_ = std::make_shared<backend_auth::Backend>(credentials);
    state_.manage(context_);
    state_.manage(backend_);
    app_.state = &state_;
}

OfflineInstall::~OfflineInstall()
{
    // The store is closed before its folder is deleted from under it.
    store_.reset();
    std::filesystem::remove_all(folder_);
}

local_store::UserStore& OfflineInstall::store()
{
    // Closing first means two stores are never open at once; a reference returned by an earlier
    // call is invalid from here on.
    store_.reset();
    auto opened = local_store::UserStore::open(*context_);
    if (!opened)
        std::abort();
    store_.emplace(std::move(*opened));
    return *store_;
}

command::CommandReply OfflineInstall::run(const std::vector<command::CommandEntry>& entries, std::string_view name,
                                          const json::Value& args)
{
    auto entry = std::ranges::find_if(entries, [&](const auto& e) { return e.name == name; });
    if (entry == entries.end())
        std::abort();
    return entry->run(command::CallContext{name, args, "main", app_});
}

}  // namespace bench
