#include "backend_auth/export_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace backend_auth {
namespace {

std::expected<std::filesystem::path, std::string> export_folder(const BackendHooks& hooks)
{
    if (auto downloads = hooks.downloads_folder())
        return *downloads;
    auto documents = hooks.documents_folder();
    if (!documents)
        return std::unexpected(fmt::format("could not find a folder to save into: {}", documents.error()));
    return *documents;
}

std::string candidate_name(const std::string& date, int counter)
{
    if (counter < 2)
        return fmt::format("zintra-export-{}.json", date);
    return fmt::format("zintra-export-{}-{}.json", date, counter);
}

std::string write_failure(int error) { return fmt::format("could not write the export: {}", std::strerror(error)); }

// Creates the first free name; O_EXCL makes taking the name and creating the
// file one step, so two exports at the same moment cannot share a file.
std::expected<std::pair<int, std::filesystem::path>, std::string>
create_export_file(const std::filesystem::path& folder, const std::string& date)
{
    for (int counter = 1;; ++counter) {
        auto path = folder / candidate_name(date, counter);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            return std::pair{fd, path};
        if (errno != EEXIST)
            return std::unexpected(write_failure(errno));
    }
}

bool write_all(int fd, std::string_view content)
{
    while (!content.empty()) {
        auto written = ::write(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::expected<std::filesystem::path, std::string> save_account_export(const BackendHooks& hooks,
                                                                      std::string_view content)
{
    auto folder = export_folder(hooks);
    if (!folder)
        return std::unexpected(folder.error());
    auto created = create_export_file(*folder, hooks.local_date());
    if (!created)
        return std::unexpected(created.error());
    auto [fd, path] = *created;
    bool ok = write_all(fd, content);
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(path.c_str());  // no half-written export is left behind
        return std::unexpected(write_failure(error));
    }
    return path;
}

}  // namespace backend_auth
