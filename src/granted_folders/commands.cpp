#include "granted_folders/commands.hpp"

#include "granted_folders/grants.hpp"
#include "local_store/context.hpp"
#include "local_store/user_store.hpp"
#include "platform/file_dialog/file_dialogs.hpp"
#include "result/try.hpp"
#include "json/write.hpp"

namespace granted_folders {
namespace {

using command::State;
using command::TextResult;
using local_store::StoreContext;

TextResult shell_root_grant(State<platform::FileDialogs> dialogs, State<StoreContext> context)
{
    auto answer = platform::wait_for_answer([&](platform::DialogAnswer settle) { dialogs->pick_folder(settle); });
    if (!answer)
        return std::unexpected("the folder picker closed unexpectedly");
    if (!*answer)
        return json::Text{"null"};
    auto store = TRY(local_store::UserStore::open(*context));
    GrantedRoot grant = TRY(grant_folder(store, **answer, protected_places(*context)));
    return json::Text{json::write_text(grant)};
}

TextResult shell_roots_list(State<StoreContext> context)
{
    auto store = TRY(local_store::UserStore::open(*context));
    return json::Text{json::write_text(TRY(list_grants(store)))};
}

TextResult shell_root_revoke(State<StoreContext> context, std::string alias)
{
    auto store = TRY(local_store::UserStore::open(*context));
    TRY(revoke_grant(store, alias));
    return json::Text{"null"};
}

}  // namespace

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    return {
        command::entry("shell_root_grant", Execution::async, &shell_root_grant),
        command::entry("shell_roots_list", Execution::async, &shell_roots_list),
        command::entry("shell_root_revoke", Execution::async, &shell_root_revoke, "alias"),
    };
}

}  // namespace granted_folders
