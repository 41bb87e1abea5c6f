#include "categories_store/commands.hpp"

#include "categories_store/categories.hpp"

namespace categories_store {

using sync_collection::Services;

command::TextResult categories_list(command::State<local_store::StoreContext> store,
                                    command::State<backend_auth::Backend> backend)
{
    return sync_collection::list_reply(Categories::list(Services{*store, *backend}));
}

command::CommandResult category_save(command::State<local_store::StoreContext> store,
                                     command::State<backend_auth::Backend> backend, records::Category category)
{
    return sync_collection::null_reply(Categories::save(Services{*store, *backend}, std::move(category)));
}

command::CommandResult category_delete(command::State<local_store::StoreContext> store,
                                       command::State<backend_auth::Backend> backend, std::string id)
{
    return sync_collection::null_reply(Categories::remove(Services{*store, *backend}, id));
}

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    return {
        command::entry("categories_list", Execution::async, &categories_list),
        command::entry("category_save", Execution::async, &category_save, "category"),
        command::entry("category_delete", Execution::async, &category_delete, "id"),
    };
}

}  // namespace categories_store
