/*
 * Answers the front end's commands for the MCP server. The commands open the user store on each
 * call; those that change a setting or the token save it before they touch the running server, and
 * they finish by building the status from the store, the credentials and the server's view. TRY
 * leaves a command early with the error, so a failed read or write of the settings ends it before
 * the server is started or stopped.
 */
#include "mcp_server/commands.hpp"

#include "local_store/context.hpp"
#include "local_store/user_store.hpp"
#include "mcp_server/server.hpp"
#include "mcp_server/settings.hpp"
#include "result/try.hpp"
#include "json/write.hpp"

namespace mcp_server {
namespace {

using Server = command::State<McpServer>;
using Store = command::State<local_store::StoreContext>;

constexpr std::uint16_t lowest_port = 1024;

command::TextResult status_reply(local_store::UserStore& store, const local_store::StoreContext& context,
                                 const McpServer& server)
{
    auto status = TRY(build_status(store, *context.credentials, server.view()));
    return json::Text{json::write_text(status)};
}

// Puts a start error into the server's own state instead of returning it, so the caller still goes
// on to its status reply.
void start_recording_failure(const command::AppHandle& app, McpServer& server, std::uint16_t port)
{
    if (auto started = server.start(app, port); !started)
        server.set_error(started.error());
}

command::TextResult mcp_status(Server server, Store context)
{
    auto store = TRY(local_store::UserStore::open(*context));
    return status_reply(store, *context, *server);
}

command::TextResult mcp_set_enabled(const command::AppHandle& app, Server server, Store context, bool enabled)
{
    auto store = TRY(local_store::UserStore::open(*context));
    // With no settings saved yet, a default McpConfig stands in, and the start below takes its
    // port from it.
    auto settings = TRY(read_settings(store)).value_or(records::McpConfig{});
    settings.enabled = enabled;
    // Saved before the start, so the choice to enable stays on record even when the server fails
    // to start.
    TRY(write_settings(store, settings));
    if (enabled)
        start_recording_failure(app, *server, settings.port);
    else
        server->stop();
    return status_reply(store, *context, *server);
}

command::TextResult mcp_set_port(const command::AppHandle& app, Server server, Store context, std::uint16_t port)
{
    if (port < lowest_port)
        return std::unexpected(std::string("choose a port of 1024 or above"));
    auto store = TRY(local_store::UserStore::open(*context));
    auto settings = TRY(read_settings(store)).value_or(records::McpConfig{});
    // An unchanged port neither writes nor restarts, which leaves a running server undisturbed.
    // While the server is disabled, a new port is only saved, ready for the next enabling.
    if (port != settings.port) {
        settings.port = port;
        TRY(write_settings(store, settings));
        if (settings.enabled)
            start_recording_failure(app, *server, port);
    }
    return status_reply(store, *context, *server);
}

command::TextResult mcp_regenerate_token(const command::AppHandle& app, Server server, Store context)
{
    TRY(regenerate_token(*context->credentials));
    auto store = TRY(local_store::UserStore::open(*context));
    // Missing settings count as disabled here, so no defaults are filled in and nothing is
    // restarted.
    auto settings = TRY(read_settings(store));
    // A running server keeps the token it started with: a restart hands it the new one.
    if (settings && settings->enabled)
        start_recording_failure(app, *server, settings->port);
    return status_reply(store, *context, *server);
}

}  // namespace

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    return {
        command::entry("mcp_status", Execution::async, &mcp_status),
        command::entry("mcp_set_enabled", Execution::async, &mcp_set_enabled, "enabled"),
        command::entry("mcp_set_port", Execution::async, &mcp_set_port, "port"),
        command::entry("mcp_regenerate_token", Execution::async, &mcp_regenerate_token),
    };
}

}  // namespace mcp_server
