/*
 * Replaces a file's contents in one step: the bytes go to a temporary file beside the target,
 * which is then renamed over it, so a reader sees the old contents or the new ones, not a mixture.
 * TemporaryFile removes its file on every early return until commit is called. Permissions, fsync
 * and close come before the rename, so a failure there leaves the target untouched.
 */
#include "save_file/atomic_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace save_file {
namespace {

std::string system_error(int error) { return std::strerror(error); }

class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& target)
        : path_(target + ".XXXXXX")
    {
        // mkstemp writes the chosen name over the X's in path_, so path() gives the real file
        // afterwards.
        descriptor_ = ::mkstemp(path_.data());
    }
    ~TemporaryFile()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        if (!committed_ && descriptor_ != -2)
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool opened() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }
    const std::string& path() const { return path_; }
    std::expected<void, std::string> close()
    {
        int result = ::close(descriptor_);
        // Cleared even when close fails, so the destructor does not close a number that may
        // already belong to another file. Being -1 and not -2, it still lets the destructor
        // unlink.
        descriptor_ = -1;
        if (result != 0)
            return std::unexpected(system_error(errno));
        return {};
    }
    void commit() { committed_ = true; }
    void forget() { descriptor_ = -2; }  // mkstemp failed: nothing to remove

private:
    std::string path_;
    int descriptor_ = -1;
    bool committed_ = false;
};

std::expected<void, std::string> write_all(int descriptor, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(system_error(errno));
        }
        // A write may take only part: 4096 of 10000 bytes leaves 5904 for the next round.
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

// mkstemp creates files for the owner only, so the mode is worked out here: the existing file's,
// or the usual one for a new file.
mode_t permissions_for(const std::string& path)
{
    struct stat existing { };
    if (::stat(path.c_str(), &existing) == 0)
        return existing.st_mode & 07777;
    // The mask can only be read by setting it, hence the second call to restore it. A mask of 022
    // gives 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::expected<void, std::string> replace_file(const std::string& chosen, std::span<const std::uint8_t> bytes)
{
    // A link chosen in the dialog is written through, not replaced by a plain file.
    std::error_code ignored;
    std::string path = chosen;
    if (std::filesystem::is_symlink(chosen, ignored)) {
        auto target = std::filesystem::weakly_canonical(chosen, ignored);
        if (!ignored)
            path = target.string();
    }
    if (std::filesystem::is_directory(path, ignored))
        return std::unexpected(system_error(EISDIR));
    TemporaryFile temporary(path);
    if (!temporary.opened()) {
        // Saved first, since later calls may change errno.
        int error = errno;
        temporary.forget();
        return std::unexpected(system_error(error));
    }
    if (auto written = write_all(temporary.descriptor(), bytes); !written)
        return written;
    if (::fchmod(temporary.descriptor(), permissions_for(path)) != 0)
        return std::unexpected(system_error(errno));
    // Puts the data on disk before the name points to it, so a crash cannot leave an empty file
    // under the target's name.
    if (::fsync(temporary.descriptor()) != 0)
        return std::unexpected(system_error(errno));
    if (auto closed = temporary.close(); !closed)
        return closed;
    if (::rename(temporary.path().c_str(), path.c_str()) != 0)
        return std::unexpected(system_error(errno));
    // The temporary name is gone after the rename, so the destructor must no longer unlink it.
    temporary.commit();
    return {};
}

}  // namespace save_file
