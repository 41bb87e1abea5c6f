#include "folders_store/folders.hpp"

#include "local_store/database.hpp"
#include "local_store/meta.hpp"
#include "result/try.hpp"

namespace folders_store {

std::expected<void, std::string> run_store_migration(const local_store::StoreContext& store, std::string_view marker)
{
    if (TRY(local_store::has_sync_meta_key(store, marker)))
        return {};
    auto connection = TRY(local_store::open_local_store(store));
    return local_store::set_sync_meta(connection, marker, "1");
}

}  // namespace folders_store
