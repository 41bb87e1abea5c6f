#include "folders_store/folders.hpp"

#include "local_store/meta.hpp"
#include "local_store/user_store.hpp"
#include "result/try.hpp"

namespace folders_store {

std::expected<void, std::string> run_store_migration(local_store::UserStore& store, std::string_view marker)
{
    if (TRY(local_store::has_sync_meta_key(store, marker)))
        return {};
    auto& connection = store.connection();
    return local_store::set_sync_meta(connection, marker, "1");
}

}  // namespace folders_store
