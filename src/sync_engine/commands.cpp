/*
 * Reads and writes the sync v2 flags for the front end, opening the user's store anew for each
 * call. Both setters go through write_flag_command and differ only in the key they write. They
 * report failures, while the query turns every failure into false.
 */
#include "sync_engine/commands.hpp"

#include "local_store/meta.hpp"
#include "result/try.hpp"
#include "sync_engine/switch.hpp"

namespace sync_engine {
namespace {

command::CommandResult null_or_error(const std::expected<void, std::string>& written)
{
    // TRY returns a failed write's error from here, so null is the reply for success only.
    TRY(written);
    return json::Value(nullptr);
}

command::CommandResult write_flag_command(const local_store::StoreContext& context, std::string_view key, bool enabled)
{
    auto store = local_store::UserStore::open(context);
    if (!store)
        return std::unexpected(store.error());
    return null_or_error(write_flag(*store, key, enabled));
}

}  // namespace

command::CommandResult sync_v2_enabled(command::State<local_store::StoreContext> context,
                                       std::optional<std::string> collection)
{
    auto store = local_store::UserStore::open(*context);
    // A store that cannot be opened reads as switched off.
    if (!store)
        return json::Value(false);
    if (collection)
        return json::Value(is_sync_v2_enabled(*store, *collection));
    // A flag that could not be read also counts as off.
    auto global = local_store::read_sync_meta_flag(*store, sync_v2_flag);
    return json::Value(global && *global);
}

command::CommandResult set_sync_v2_enabled(command::State<local_store::StoreContext> context, bool enabled)
{
    return write_flag_command(*context, sync_v2_flag, enabled);
}

command::CommandResult set_sync_v2_collection(command::State<local_store::StoreContext> context, std::string collection,
                                              bool enabled)
{
    return write_flag_command(*context, collection_flag_key(collection), enabled);
}

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    // The trailing strings name each command's arguments in parameter order, leaving out the store
    // context.
    return {
        command::entry("sync_v2_enabled", Execution::async, &sync_v2_enabled, "collection"),
        command::entry("set_sync_v2_enabled", Execution::async, &set_sync_v2_enabled, "enabled"),
        command::entry("set_sync_v2_collection", Execution::async, &set_sync_v2_collection, "collection", "enabled"),
    };
}

}  // namespace sync_engine
