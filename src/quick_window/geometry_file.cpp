/*
 * Locates, reads and writes the JSON file holding the window's last place. quick_geometry_path
 * comes first, since it also creates the folder, and its result goes to the load or write
 * function. Both of these apply is_valid, so an unusable rectangle is neither stored nor restored.
 */
#include "quick_window/geometry_file.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "atomic_file/atomic_file.hpp"
#include "quick_window/geometry.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace quick_window {

namespace fs = std::filesystem;

std::expected<std::string, std::string> quick_geometry_path(const std::string& identifier)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    fs::path base;
    // A relative or empty XDG_CONFIG_HOME is passed over in favour of HOME, so the file never
    // lands relative to the working directory through that variable.
    if (config && *config == '/')
        base = config;
    else if (home && *home)
        base = fs::path(home) / ".config";
    else
        return std::unexpected("the user's configuration folder is unknown (HOME is not set)");
    fs::path folder = base / identifier;
    std::error_code error;
    // The error_code form reports failure without a filesystem exception, and a folder that
    // already exists is no error.
    fs::create_directories(folder, error);
    if (error)
        return std::unexpected(error.message());
    return (folder / geometry_file_name).string();
}

std::optional<records::QuickGeometry> load_quick_window_geometry(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    auto geometry = json::read_text<records::QuickGeometry>(text.str());
    if (!geometry || !is_valid(*geometry))
        return std::nullopt;
    return *geometry;
}

void write_quick_window_geometry(const std::string& path, const records::QuickGeometry& geometry)
{
    if (!is_valid(geometry))
        return;
    // A crash mid-write keeps the old place; a failed write only forgets the new one.
    (void)atomic_file::replace_file(path, json::write_text(geometry));
}

}  // namespace quick_window
