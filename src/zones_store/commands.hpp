#pragma once
// The front end's zone commands: `zones_list`, `zone_save` (`zone`), `zone_delete` (`id`).
#include "backend_auth/backend.hpp"
#include "command/command.hpp"
#include "local_store/context.hpp"
#include "records/zone.hpp"

#include <string>
#include <vector>

namespace zones_store {

command::TextResult zones_list(command::State<local_store::StoreContext> store,
                               command::State<backend_auth::Backend> backend);
command::CommandResult zone_save(command::State<local_store::StoreContext> store,
                                 command::State<backend_auth::Backend> backend, records::Zone zone);
command::CommandResult zone_delete(command::State<local_store::StoreContext> store,
                                   command::State<backend_auth::Backend> backend, std::string id);

std::vector<command::CommandEntry> commands();

}  // namespace zones_store
