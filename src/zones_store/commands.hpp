#pragma once
// The front end's zone commands: `zones_list`, `zone_save` (`zone`), `zone_delete` (`id`).
#include "app/command.hpp"
#include "backend_auth/backend.hpp"
#include "local_store/context.hpp"
#include "records/zone.hpp"

#include <string>
#include <vector>

namespace zones_store {

app::TextResult zones_list(app::State<local_store::StoreContext> store, app::State<backend_auth::Backend> backend);
app::CommandResult zone_save(app::State<local_store::StoreContext> store, app::State<backend_auth::Backend> backend,
                             records::Zone zone);
app::CommandResult zone_delete(app::State<local_store::StoreContext> store, app::State<backend_auth::Backend> backend,
                               std::string id);

std::vector<app::CommandEntry> zone_commands();

}  // namespace zones_store
