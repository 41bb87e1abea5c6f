#include "categories_store/commands.hpp"

#include "categories_store/categories.hpp"

namespace categories_store {

using sync_collection::Services;

app::TextResult categories_list(app::State<local_store::StoreContext> store, app::State<backend_auth::Backend> backend)
{
    return sync_collection::list_reply(Categories::list(Services{*store, *backend}));
}

app::CommandResult category_save(app::State<local_store::StoreContext> store, app::State<backend_auth::Backend> backend,
                                 records::Category category)
{
    return sync_collection::null_reply(Categories::save(Services{*store, *backend}, std::move(category)));
}

app::CommandResult category_delete(app::State<local_store::StoreContext> store,
                                   app::State<backend_auth::Backend> backend, std::string id)
{
    return sync_collection::null_reply(Categories::remove(Services{*store, *backend}, id));
}

std::vector<app::CommandEntry> category_commands()
{
    using app::Execution;
    return {
        app::command("categories_list", Execution::async, &categories_list),
        app::command("category_save", Execution::async, &category_save, "category"),
        app::command("category_delete", Execution::async, &category_delete, "id"),
    };
}

}  // namespace categories_store
