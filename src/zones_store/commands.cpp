#include "zones_store/commands.hpp"

#include "zones_store/zones.hpp"

namespace zones_store {

using sync_collection::Services;

command::TextResult zones_list(command::State<local_store::StoreContext> store,
                               command::State<backend_auth::Backend> backend)
{
    return sync_collection::list_reply(Zones::list(Services{*store, *backend}));
}

command::CommandResult zone_save(command::State<local_store::StoreContext> store,
                                 command::State<backend_auth::Backend> backend, records::Zone zone)
{
    return sync_collection::null_reply(Zones::save(Services{*store, *backend}, std::move(zone)));
}

command::CommandResult zone_delete(command::State<local_store::StoreContext> store,
                                   command::State<backend_auth::Backend> backend, std::string id)
{
    return sync_collection::null_reply(Zones::remove(Services{*store, *backend}, id));
}

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    return {
        command::entry("zones_list", Execution::async, &zones_list),
        command::entry("zone_save", Execution::async, &zone_save, "zone"),
        command::entry("zone_delete", Execution::async, &zone_delete, "id"),
    };
}

}  // namespace zones_store
