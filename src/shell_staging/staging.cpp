#include "shell_staging/staging.hpp"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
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

// The staging folder of `root`, made when missing. One that is a link is
// refused: what is set aside would leave the granted folder through it.
fs::path prepare_staging(const fs::path& root, std::error_code& error)
{
    fs::path staging = root / staging_folder_name;
    std::error_code status_error;
    fs::file_status status = fs::symlink_status(staging, status_error);
    if (fs::is_symlink(status))
        error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    else if (status_error)
        fs::create_directories(staging, error);
    return staging;
}

std::string entry_name(const fs::path& path, std::string_view fallback)
{
    // "a/b/" names b, as the item it stands for.
    fs::path item = path.has_filename() ? path : path.parent_path();
    if (!item.has_filename() || item == path.root_path())
        return std::string(fallback);
    return text::lossy_utf8(item.filename().native());
}

// The entry's name: the prefix and as much of the item's name as fits in the
// 255 bytes a name may have, cut at a character boundary, so that an item
// whose own name is near that length can still be set aside.
std::string fitted_name(std::string prefix, std::string_view name)
{
    constexpr std::size_t most_name_bytes = 255;
    std::size_t room = most_name_bytes - std::min(most_name_bytes, prefix.size());
    if (name.size() > room) {
        while (room > 0 && (static_cast<unsigned char>(name[room]) & 0xc0) == 0x80)
            --room;
        name = name.substr(0, room);
    }
    return prefix.append(name);
}

}  // namespace

fs::path free_entry(const fs::path& staging, std::int64_t millis, std::string_view name)
{
    fs::path candidate = staging / fitted_name(fmt::format("{}-", millis), name);
    for (int counter = 1; taken(candidate); ++counter)
        candidate = staging / fitted_name(fmt::format("{}-{}-", millis, counter), name);
    return candidate;
}

std::expected<fs::path, shell_syntax::CommandRefusal> set_aside_item(const fs::path& root, const fs::path& path,
                                                                     records::Journal& journal)
{
    auto fail = [](const std::error_code& error) {
        return std::unexpected(shell_syntax::CommandRefusal(shell_syntax::refusal::Failed{error.message()}));
    };
    std::error_code error;
    fs::path staging = prepare_staging(root, error);
    if (error)
        return fail(error);
    fs::path entry = free_entry(staging, now_millis(), entry_name(path, "item"));
    // The name was free a moment ago; it is never taken over if that changed.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, entry.c_str(), RENAME_NOREPLACE) != 0)
        return fail(std::error_code(errno, std::generic_category()));
    journal.entries.push_back(records::TrashedEntry{path.native(), entry.native()});
    return entry;
}

std::expected<void, std::string> set_aside_previous_version(const fs::path& granted, const fs::path& path)
{
    std::error_code error;
    fs::path staging = prepare_staging(granted, error);
    if (error)
        return std::unexpected("could not prepare the staging folder: " + error.message());
    fs::path entry = free_entry(staging, now_millis(), entry_name(path, "file"));
    if (!fs::copy_file(path, entry, fs::copy_options::none, error))
        return std::unexpected("could not set the previous version aside: " + error.message());
    return {};
}

}  // namespace shell_staging
