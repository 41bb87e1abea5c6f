#pragma once
// The front end's category commands: `categories_list`, `category_save`
// (`category`), `category_delete` (`id`).
#include "backend_auth/backend.hpp"
#include "command/command.hpp"
#include "local_store/context.hpp"
#include "records/category.hpp"

#include <string>
#include <vector>

namespace categories_store {

command::TextResult categories_list(command::State<local_store::StoreContext> store,
                                    command::State<backend_auth::Backend> backend);
command::CommandResult category_save(command::State<local_store::StoreContext> store,
                                     command::State<backend_auth::Backend> backend, records::Category category);
command::CommandResult category_delete(command::State<local_store::StoreContext> store,
                                       command::State<backend_auth::Backend> backend, std::string id);

std::vector<command::CommandEntry> commands();

}  // namespace categories_store
