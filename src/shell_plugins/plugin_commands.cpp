/*
 * Binds the pages' updater, restart, autostart and version commands to the platform services held
 * as managed state. A handler calls one service method and turns its outcome into a JSON reply, a
 * failure becoming the command's error text. `plugin_commands` ties the handlers to their keys and
 * passes the whole list through `guarded`, so the permission check comes before a handler's body.
 */
#include "shell_plugins/plugin_commands.hpp"

#include "shell_plugins/permission_table.hpp"

namespace shell_plugins {
namespace {

// Keeps only success or failure: a success value, if there is one, is dropped and the page sees
// null. This lets outcomes of different types share one reply.
template <class T>
app::CommandResult answer_null(std::expected<T, std::string> outcome)
{
    if (!outcome)
        return std::unexpected(std::move(outcome.error()));
    return json::Value(nullptr);
}

}  // namespace

// The offer as the update controller reads it, or null when up to date.
app::CommandResult updater_check(app::State<platform::Updater> updater)
{
    // Three results are told apart: an error, a success without an offer, and an offer. The outer
    // test must come first, as the offer can be looked at only after the check has succeeded.
    auto offer = updater->check();
    if (!offer)
        return std::unexpected(std::move(offer.error()));
    if (!*offer)
        return json::Value(nullptr);
    const platform::UpdateOffer& found = **offer;
    // "date" is present even when the offer has none, as null, so the page finds the same four
    // keys each time.
    return json::Value{{"version", found.version},
                       {"currentVersion", found.current_version},
                       {"notes", found.notes},
                       {"date", found.date ? json::Value(*found.date) : json::Value(nullptr)}};
}

app::CommandResult updater_download(app::State<platform::Updater> updater) { return answer_null(updater->download()); }

app::CommandResult updater_download_and_install(app::State<platform::Updater> updater)
{
    return answer_null(updater->download_and_install());
}

app::CommandResult updater_install(app::State<platform::Updater> updater) { return answer_null(updater->install()); }

app::CommandResult process_restart(app::State<platform::ProcessControl> process)
{
    return answer_null(process->restart());
}

app::CommandResult autostart_is_enabled(app::State<platform::Autostart> autostart)
{
    auto enabled = autostart->is_enabled();
    if (!enabled)
        return std::unexpected(std::move(enabled.error()));
    // The setting itself is the reply, so a disabled autostart answers false and not an error.
    return json::Value(*enabled);
}

app::CommandResult autostart_enable(app::State<platform::Autostart> autostart)
{
    return answer_null(autostart->enable());
}

app::CommandResult autostart_disable(app::State<platform::Autostart> autostart)
{
    return answer_null(autostart->disable());
}

app::CommandResult app_version(app::State<AppVersion> version) { return json::Value(version->version); }

std::vector<app::CommandEntry> plugin_commands()
{
    using app::Execution;
    std::vector<app::CommandEntry> entries = {
        app::command("plugin:updater|check", Execution::async, &updater_check),
        app::command("plugin:updater|download", Execution::async, &updater_download),
        app::command("plugin:updater|download_and_install", Execution::async, &updater_download_and_install),
        app::command("plugin:updater|install", Execution::async, &updater_install),
        // Restarting replaces the process image, so it runs where the windows live.
        app::command("plugin:process|restart", Execution::sync, &process_restart),
        app::command("plugin:autostart|is_enabled", Execution::async, &autostart_is_enabled),
        app::command("plugin:autostart|enable", Execution::async, &autostart_enable),
        app::command("plugin:autostart|disable", Execution::async, &autostart_disable),
        app::command("plugin:app|version", Execution::sync, &app_version),
    };
    // Guarding the finished list covers entries added above as well, but a new key must also stand
    // in the permission table, or it is refused for every window.
    return guarded(std::move(entries));
}

}  // namespace shell_plugins
