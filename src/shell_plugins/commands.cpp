#include "shell_plugins/commands.hpp"

#include "shell_plugins/permission_table.hpp"

namespace shell_plugins {
namespace {

template <class T>
command::CommandResult answer_null(std::expected<T, std::string> outcome)
{
    if (!outcome)
        return std::unexpected(std::move(outcome.error()));
    return json::Value(nullptr);
}

}  // namespace

// The offer as the update controller reads it, or null when up to date.
command::CommandResult updater_check(command::State<platform::Updater> updater)
{
    auto offer = updater->check();
    if (!offer)
        return std::unexpected(std::move(offer.error()));
    if (!*offer)
        return json::Value(nullptr);
    const platform::UpdateOffer& found = **offer;
    return json::Value{{"version", found.version},
                       {"currentVersion", found.current_version},
                       {"notes", found.notes},
                       {"date", found.date ? json::Value(*found.date) : json::Value(nullptr)}};
}

command::CommandResult updater_download(command::State<platform::Updater> updater)
{
    return answer_null(updater->download());
}

command::CommandResult updater_download_and_install(command::State<platform::Updater> updater)
{
    return answer_null(updater->download_and_install());
}

command::CommandResult updater_install(command::State<platform::Updater> updater)
{
    return answer_null(updater->install());
}

command::CommandResult process_restart(command::State<platform::ProcessControl> process)
{
    return answer_null(process->restart());
}

command::CommandResult autostart_is_enabled(command::State<platform::Autostart> autostart)
{
    auto enabled = autostart->is_enabled();
    if (!enabled)
        return std::unexpected(std::move(enabled.error()));
    return json::Value(*enabled);
}

command::CommandResult autostart_enable(command::State<platform::Autostart> autostart)
{
    return answer_null(autostart->enable());
}

command::CommandResult autostart_disable(command::State<platform::Autostart> autostart)
{
    return answer_null(autostart->disable());
}

command::CommandResult app_version(command::State<AppVersion> version) { return json::Value(version->version); }

std::vector<command::CommandEntry> shell_service_commands()
{
    using command::Execution;
    std::vector<command::CommandEntry> entries = {
        command::entry("plugin:updater|check", Execution::async, &updater_check),
        command::entry("plugin:updater|download", Execution::async, &updater_download),
        command::entry("plugin:updater|download_and_install", Execution::async, &updater_download_and_install),
        command::entry("plugin:updater|install", Execution::async, &updater_install),
        // Restarting replaces the process image, so it runs where the windows live.
        command::entry("plugin:process|restart", Execution::sync, &process_restart),
        command::entry("plugin:autostart|is_enabled", Execution::async, &autostart_is_enabled),
        command::entry("plugin:autostart|enable", Execution::async, &autostart_enable),
        command::entry("plugin:autostart|disable", Execution::async, &autostart_disable),
        command::entry("plugin:app|version", Execution::sync, &app_version),
    };
    return guarded(std::move(entries));
}

}  // namespace shell_plugins
