#include "zones_store/commands.hpp"

#include "zones_store/zones.hpp"

namespace zones_store {

using sync_collection::Services;

app::TextResult zones_list(app::State<local_store::StoreContext> store, app::State<backend_auth::Backend> backend)
{
    return sync_collection::list_reply(Zones::list(Services{*store, *backend}));
}

app::CommandResult zone_save(app::State<local_store::StoreContext> store, app::State<backend_auth::Backend> backend,
                             records::Zone zone)
{
    return sync_collection::null_reply(Zones::save(Services{*store, *backend}, std::move(zone)));
}

app::CommandResult zone_delete(app::State<local_store::StoreContext> store, app::State<backend_auth::Backend> backend,
                               std::string id)
{
    return sync_collection::null_reply(Zones::remove(Services{*store, *backend}, id));
}

std::vector<app::CommandEntry> zone_commands()
{
    using app::Execution;
    return {
        app::command("zones_list", Execution::async, &zones_list),
        app::command("zone_save", Execution::async, &zone_save, "zone"),
        app::command("zone_delete", Execution::async, &zone_delete, "id"),
    };
}

}  // namespace zones_store
