#pragma once
// The shell's own commands the pages call: checking for and installing updates,
// restarting after an update, the "open at login" setting and the running version.
// Each is run only for the windows the permission table grants it to.
//
// Managed state they need: platform::Updater, platform::ProcessControl,
// platform::Autostart and shell_plugins::AppVersion.
#include <string>
#include <vector>

#include "command/command.hpp"
#include "platform/autostart/autostart.hpp"
#include "platform/process/process_control.hpp"
#include "platform/updater/updater.hpp"

namespace shell_plugins {

struct AppVersion {
    std::string version;
};

command::CommandResult updater_check(command::State<platform::Updater> updater);
command::CommandResult updater_download(command::State<platform::Updater> updater);
command::CommandResult updater_download_and_install(const command::AppHandle& app, command::CallingWindow window,
                                                    command::State<platform::Updater> updater,
                                                    std::optional<std::string> on_event);
command::CommandResult updater_install(command::State<platform::Updater> updater);
command::CommandResult process_restart(command::State<platform::ProcessControl> process);
command::CommandResult autostart_is_enabled(command::State<platform::Autostart> autostart);
command::CommandResult autostart_enable(command::State<platform::Autostart> autostart);
command::CommandResult autostart_disable(command::State<platform::Autostart> autostart);
command::CommandResult app_version(command::State<AppVersion> version);

std::vector<command::CommandEntry> shell_service_commands();

}  // namespace shell_plugins
