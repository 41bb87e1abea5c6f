/*
 * Writes the new content to a temporary file in the target's own folder, sets its mode, flushes
 * it, closes it and renames it over the target. The rename comes last, so an error at an earlier
 * step returns while the old file is still in place, and the TemporaryFile destructor then removes
 * the partial copy. The span overload only views its bytes as text and calls the other one.
 */
#include "atomic_file/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "result/try.hpp"

namespace atomic_file {
namespace {

std::string system_error(int error) { return std::strerror(error); }

// Owns the descriptor and the name of the temporary file. Unless commit or forget was called, the
// destructor unlinks the file, which covers each early return in replace_file. A descriptor of -1
// means closed, and -2 means the file never existed.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& target)
        : path_(target + ".XXXXXX")
    {
        // mkstemp replaces the six X characters in path_ itself, so path() gives the real name
        // afterwards. Sharing the target's folder keeps both names on one file system, which
        // rename needs.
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
        // Cleared even when close fails, so the destructor does not close the same number a second
        // time.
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

// write may take only part of the bytes, so the view shrinks by what was written until it is
// empty. An interrupted call is repeated with the same bytes.
std::expected<void, std::string> write_all(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(system_error(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

mode_t permissions_for(const std::string& path, Permissions permissions)
{
    if (permissions == Permissions::owner_only)
        return 0600;
    struct stat existing { };
    // An existing target passes on its permission bits, including set-id and sticky; the mask
    // masks off the file type.
    if (::stat(path.c_str(), &existing) == 0)
        return existing.st_mode & 07777;
    // umask can only be read by setting it, so it is put back at once. A mask of 022 gives a new
    // file 0666 & ~022 = 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The folder's entry is made durable too: without it a crash may bring back the old name.
void flush_folder_of(const std::string& path)
{
    auto folder = std::filesystem::path(path).parent_path();
    int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    (void)::fsync(descriptor);
    ::close(descriptor);
}

}  // namespace

std::expected<void, std::string> replace_file(const std::filesystem::path& chosen, std::string_view bytes,
                                              Permissions permissions)
{
    std::error_code ignored;
    std::string path = chosen.string();
    // rename would replace the link itself, so the path is switched to the file the link points
    // to. If that cannot be resolved, the chosen path is kept.
    if (std::filesystem::is_symlink(chosen, ignored)) {
        auto target = std::filesystem::weakly_canonical(chosen, ignored);
        if (!ignored)
            path = target.string();
    }
    if (std::filesystem::is_directory(path, ignored))
        return std::unexpected(system_error(EISDIR));
    TemporaryFile temporary(path);
    if (!temporary.opened()) {
        // errno is saved first because later calls may overwrite it.
        int error = errno;
        temporary.forget();
        return std::unexpected(system_error(error));
    }
    TRY(write_all(temporary.descriptor(), bytes));
    // mkstemp creates the file with mode 0600, so the final mode must be set before the rename
    // shows it under the target name. Doing it after the write also allows a read-only mode, as
    // the descriptor is already open.
    if (::fchmod(temporary.descriptor(), permissions_for(path, permissions)) != 0)
        return std::unexpected(system_error(errno));
    // The content must reach the disk before the rename, or a crash could leave the new name on a
    // file with missing data.
    if (::fsync(temporary.descriptor()) != 0)
        return std::unexpected(system_error(errno));
    TRY(temporary.close());
    if (::rename(temporary.path().c_str(), path.c_str()) != 0)
        return std::unexpected(system_error(errno));
    // From here the temporary name no longer exists, so the destructor must not unlink it.
    temporary.commit();
    flush_folder_of(path);
    return {};
}

std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                              Permissions permissions)
{
    return replace_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), permissions);
}

}  // namespace atomic_file
