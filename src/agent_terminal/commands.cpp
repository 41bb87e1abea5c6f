/*
 * Builds the table that binds the terminal's command names to their handlers, and holds the
 * handlers for the settings. Those open the user's store on each call, read or change the
 * configuration in it, and answer with terminal_status, so a settings change replies in the same
 * form as a status query. They keep no state between calls.
 */
#include "agent_terminal/commands.hpp"

#include "agent_terminal/launcher.hpp"
#include "agent_terminal/requests.hpp"
#include "agent_terminal/settings.hpp"
#include "local_store/context.hpp"
#include "local_store/user_store.hpp"
#include "result/try.hpp"

namespace agent_terminal {
namespace {

using command::State;
using command::TextResult;
using local_store::StoreContext;

TextResult agent_terminal_status(State<StoreContext> context, State<CommandLauncher> launcher)
{
    auto store = TRY(local_store::UserStore::open(*context));
    // The reply joins the stored configuration with the kind of confinement the launcher reports
    // at this moment.
    return terminal_status(load_agent_terminal_config(store), launcher->confinement().kind);
}

TextResult agent_terminal_set_enabled(State<StoreContext> context, State<CommandLauncher> launcher, bool enabled)
{
    auto store = TRY(local_store::UserStore::open(*context));
    // The status is built from what set_enabled returns, so the store is not loaded a second time;
    // a failure leaves through TRY before any status is made.
    return terminal_status(TRY(set_enabled(store, enabled)), launcher->confinement().kind);
}

TextResult agent_terminal_allow_program(State<StoreContext> context, State<CommandLauncher> launcher,
                                        std::string program)
{
    auto store = TRY(local_store::UserStore::open(*context));
    return terminal_status(TRY(allow_program(store, program)), launcher->confinement().kind);
}

TextResult agent_terminal_forget_program(State<StoreContext> context, State<CommandLauncher> launcher,
                                         std::string program)
{
    auto store = TRY(local_store::UserStore::open(*context));
    return terminal_status(TRY(forget_program(store, program)), launcher->confinement().kind);
}

}  // namespace

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    // The strings after a handler name its request arguments, in the order of its parameters; the
    // State parameters get no name. A handler whose parameters change needs its entry changed too.
    return {
        command::later_entry("agent_terminal_execute", &agent_terminal_execute, "streamId", "folder", "command",
                             "armed"),
        command::later_entry("agent_terminal_approve", &agent_terminal_approve, "id"),
        command::entry("agent_terminal_cancel", Execution::async, &agent_terminal_cancel, "id"),
        command::entry("agent_terminal_decline", Execution::async, &agent_terminal_decline, "id"),
        command::entry("agent_terminal_status", Execution::async, &agent_terminal_status),
        command::entry("agent_terminal_set_enabled", Execution::async, &agent_terminal_set_enabled, "enabled"),
        command::entry("agent_terminal_allow_program", Execution::async, &agent_terminal_allow_program, "program"),
        command::entry("agent_terminal_forget_program", Execution::async, &agent_terminal_forget_program, "program"),
    };
}

}  // namespace agent_terminal
