#pragma once
// Starting the program at login, with the launch arguments it is given.
#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Autostart {
public:
    virtual ~Autostart() = default;
    virtual std::expected<bool, std::string> is_enabled() = 0;
    virtual std::expected<void, std::string> enable() = 0;
    virtual std::expected<void, std::string> disable() = 0;
};

struct AutostartEntry {
    std::string identifier;  // names the entry file: <identifier>.desktop
    std::string product_name;  // shown by the session's startup settings
    std::string executable;  // absolute path
    std::vector<std::string> arguments;
};

// An entry in $XDG_CONFIG_HOME/autostart (default ~/.config/autostart).
std::unique_ptr<Autostart> xdg_autostart(AutostartEntry entry);

// The folder of the entry files under the current environment.
std::string xdg_autostart_folder();

// The Exec line of a desktop entry for these arguments, quoted where needed.
std::string desktop_exec_line(const std::string& executable, const std::vector<std::string>& arguments);

// The running executable's absolute path.
std::string current_executable();

}  // namespace platform
