#include "shell_staging/staging.hpp"

#include <chrono>

#include <fmt/format.h>

#include "text/utf8.hpp"

namespace shell_staging {
namespace {

namespace fs = std::filesystem;

std::int64_t now_millis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Whether anything is there, a dangling link included.
bool taken(const fs::path& path)
{
    std::error_code error;
    (void)fs::symlink_status(path, error);
    return !error;
}

}  // namespace

fs::path free_entry(const fs::path& staging, std::int64_t millis, std::string_view name)
{
    fs::path candidate = staging / fmt::format("{}-{}", millis, name);
    for (int counter = 1; taken(candidate); ++counter)
        candidate = staging / fmt::format("{}-{}-{}", millis, counter, name);
    return candidate;
}

std::expected<void, std::string> set_aside_previous_version(const fs::path& granted, const fs::path& path)
{
    fs::path staging = granted / staging_folder_name;
    std::error_code error;
    if (!taken(staging) && !fs::create_directories(staging, error) && error)
        return std::unexpected("could not prepare the staging folder: " + error.message());
    std::string name = path.has_filename() ? text::lossy_utf8(path.filename().native()) : "file";
    fs::path entry = free_entry(staging, now_millis(), name);
    if (!fs::copy_file(path, entry, fs::copy_options::none, error))
        return std::unexpected("could not set the previous version aside: " + error.message());
    return {};
}

}  // namespace shell_staging
