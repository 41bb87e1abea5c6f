/*
 * Turns starting at login on and off by writing, checking or deleting one desktop entry file. A
 * caller fills an AutostartEntry and gets an Autostart object from xdg_autostart; the path of the
 * entry is worked out afresh from the environment on each call, so nothing is cached between
 * calls. The command line goes through two layers of escaping in a fixed order: quoting of each
 * argument first, then the escape rules for values in the file.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "atomic_file/atomic_file.hpp"
#include "platform/autostart/autostart.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Desktop entries reserve these characters in Exec arguments; such an argument is
// written in double quotes with ", `, $ and \ escaped by a backslash.
bool needs_quotes(const std::string& argument)
{
    // Without quotes an empty argument would leave only a space on the line and be lost, so it is
    // written as "".
    if (argument.empty())
        return true;
    return argument.find_first_of(" \t\n\"'\\><~|&;$*?#()`=%") != std::string::npos;
}

// Works on one argument at a time. For example a$b becomes "a\$b" and 50% becomes "50%%", while
// --hidden comes back unchanged.
std::string quoted(const std::string& argument)
{
    if (!needs_quotes(argument))
        return argument;
    std::string out = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        // A single % starts a field code in an Exec line, so a literal one has to be doubled.
        if (c == '%') {
            out += "%%";
            continue;
        }
        out += c;
    }
    out += '"';
    return out;
}

// The value of a desktop entry's string key: the escape rules of the format apply to
// the whole Exec line after the quoting above.
std::string escape_value(const std::string& value)
{
    // Doubles the backslashes that quoted() has put in: "a\$b" is stored as "a\\$b", and a reader
    // that undoes the value escapes gets the quoted form back.
    std::string out;
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// A line break in the product name would end the Name key early and let the rest be read as
// another line of the entry.
std::string single_line(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

class XdgAutostart final : public Autostart {
public:
    explicit XdgAutostart(AutostartEntry entry)
        : entry_(std::move(entry))
    {
    }

    std::expected<bool, std::string> is_enabled() override
    {
        std::error_code error;
        // A missing file or folder gives false with no error set; an error here means that the
        // check itself failed.
        bool present = fs::exists(entry_path(), error);
        if (error)
            return std::unexpected(error.message());
        if (!present)
            return false;
        std::ifstream in(entry_path());
        std::string line;
        // An entry can be present and still switched off by one of these keys. The whole line has
        // to match, so spaces around the = would not count.
        while (std::getline(in, line))
            if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false")
                return false;
        return true;
    }

    std::expected<void, std::string> enable() override
    {
        std::error_code error;
        // A folder that already exists is no error.
        fs::create_directories(fs::path(entry_path()).parent_path(), error);
        if (error)
            return std::unexpected(fmt::format("could not create the autostart folder: {}", error.message()));
        if (auto written = atomic_file::replace_file(entry_path(), contents()); !written)
            return std::unexpected(fmt::format("could not write {}: {}", entry_path(), written.error()));
        return {};
    }

    std::expected<void, std::string> disable() override
    {
        std::error_code error;
        // Removing a file that is not there sets no error, so disabling twice succeeds.
        fs::remove(entry_path(), error);
        if (error)
            return std::unexpected(fmt::format("could not remove {}: {}", entry_path(), error.message()));
        return {};
    }

private:
    std::string entry_path() const { return xdg_autostart_folder() + "/" + entry_.identifier + ".desktop"; }

    std::string contents() const
    {
        // The enabled key is written as true, so enabling again also undoes a switch-off that was
        // recorded in the file.
        return fmt::format("[Desktop Entry]\n"
                           "Type=Application\n"
                           "Version=1.0\n"
                           "Name={}\n"
                           "Exec={}\n"
                           "Terminal=false\n"
                           "NoDisplay=true\n"
                           "X-GNOME-Autostart-enabled=true\n",
                           single_line(entry_.product_name),
                           escape_value(desktop_exec_line(entry_.executable, entry_.arguments)));
    }

    AutostartEntry entry_;
};

}  // namespace

std::string desktop_exec_line(const std::string& executable, const std::vector<std::string>& arguments)
{
    std::string line = quoted(executable);
    for (const std::string& argument : arguments)
        line += " " + quoted(argument);
    return line;
}

std::string xdg_autostart_folder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME is ignored and the default under HOME is used.
    if (config && *config == '/')
        return std::string(config) + "/autostart";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/autostart";
}

std::string current_executable()
{
    // The link /proc/self/exe points to the running program; if it can't be read the result is an
    // empty string.
    std::error_code error;
    auto path = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::unique_ptr<Autostart> xdg_autostart(AutostartEntry entry)
{
    return std::make_unique<XdgAutostart>(std::move(entry));
}

}  // namespace platform
