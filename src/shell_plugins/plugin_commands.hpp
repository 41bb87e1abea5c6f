#pragma once
// The shell's own commands the pages call: checking for and installing updates,
// restarting after an update, the "open at login" setting and the running version.
// Each is run only for the windows the permission table grants it to.
//
// Managed state they need: platform::Updater, platform::ProcessControl,
// platform::Autostart and shell_plugins::AppVersion.
#include <string>
#include <vector>

#include "app/command.hpp"
#include "platform/autostart/autostart.hpp"
#include "platform/process/process_control.hpp"
#include "platform/updater/updater.hpp"

namespace shell_plugins {

struct AppVersion {
    std::string version;
};

app::CommandResult updater_check(app::State<platform::Updater> updater);
app::CommandResult updater_download(app::State<platform::Updater> updater);
app::CommandResult updater_download_and_install(app::State<platform::Updater> updater);
app::CommandResult updater_install(app::State<platform::Updater> updater);
app::CommandResult process_restart(app::State<platform::ProcessControl> process);
app::CommandResult autostart_is_enabled(app::State<platform::Autostart> autostart);
app::CommandResult autostart_enable(app::State<platform::Autostart> autostart);
app::CommandResult autostart_disable(app::State<platform::Autostart> autostart);
app::CommandResult app_version(app::State<AppVersion> version);

std::vector<app::CommandEntry> plugin_commands();

}  // namespace shell_plugins
