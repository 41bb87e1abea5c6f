/*
 * Appends one line of JSON to a file, reporting each failing step as text with the path and the
 * system's reason. The file is opened and closed within the call, so no descriptor is kept between
 * lines.
 */
#include "shell_audit/json_lines.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

namespace shell_audit {

std::expected<void, std::string> append_json_line(const std::filesystem::path& folder, std::string_view file_name,
                                                  std::string_view json_text)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return std::unexpected(fmt::format("could not create {}: {}", folder.string(), error.message()));
    std::filesystem::path file = folder / file_name;
    // The mode counts only when the file is created: its owner alone may then read and write it.
    int descriptor = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return std::unexpected(fmt::format("could not open {}: {}", file.string(), std::strerror(errno)));
    std::string line(json_text);
    line += '\n';
    std::size_t written = 0;
    while (written < line.size()) {
        // A short write goes on from the first byte not taken: 100 of 120 leaves 20.
        ssize_t wrote = ::write(descriptor, line.data() + written, line.size() - written);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            // Taken before close, which may overwrite errno.
            std::string reason = std::strerror(errno);
            ::close(descriptor);
            return std::unexpected(fmt::format("could not write {}: {}", file.string(), reason));
        }
        written += static_cast<std::size_t>(wrote);
    }
    if (::close(descriptor) != 0)
        return std::unexpected(fmt::format("could not write {}: {}", file.string(), std::strerror(errno)));
    return {};
}

}  // namespace shell_audit
