#pragma once
// The front end's category commands: `categories_list`, `category_save`
// (`category`), `category_delete` (`id`).
#include "app/command.hpp"
#include "backend_auth/backend.hpp"
#include "local_store/context.hpp"
#include "records/category.hpp"

#include <string>
#include <vector>

namespace categories_store {

app::TextResult categories_list(app::State<local_store::StoreContext> store, app::State<backend_auth::Backend> backend);
app::CommandResult category_save(app::State<local_store::StoreContext> store, app::State<backend_auth::Backend> backend,
                                 records::Category category);
app::CommandResult category_delete(app::State<local_store::StoreContext> store,
                                   app::State<backend_auth::Backend> backend, std::string id);

std::vector<app::CommandEntry> category_commands();

}  // namespace categories_store
