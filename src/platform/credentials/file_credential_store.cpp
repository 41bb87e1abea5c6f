// The fallback store: one JSON file {"<service>": {"<account>": "<secret>"}}
// readable by the user alone. Changes are written to a temporary file and
// renamed over the old one under an exclusive lock on a sidecar lock file, so
// readers never see half a file and concurrent writers (threads or processes)
// never lose each other's entries.
#include "atomic_file/atomic_file.hpp"
#include "platform/credentials/credential_store.hpp"
#include "result/try.hpp"

#include "json/read.hpp"
#include "json/value.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::credentials {
namespace {

using Entries = json::Value;

// Takes the error number as an argument, so a caller can save errno before a later call changes
// it.
std::string system_error(std::string_view what, const std::filesystem::path& path, int error)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// Closes the descriptor on every way out of the scope. A negative number stands for a failed open
// and is never closed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : fd_(fd)
    {
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// Only the last folder is made with mode 0700; its parents get the default mode. A folder that
// already exists is left as it is.
std::expected<void, std::string> ensure_private_folder(const std::filesystem::path& folder)
{
    std::error_code error;
    if (std::filesystem::exists(folder, error))
        return {};
    std::filesystem::create_directories(folder.parent_path(), error);
    // EEXIST counts as success, because another process may create the folder between the check
    // above and this call. A failure to create the parents isn't reported on its own; it shows up
    // here as a failed mkdir.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(system_error("Could not create", folder, errno));
    return {};
}

// Holds an flock on the sidecar lock file for its lifetime.
class FileLock {
public:
    // Blocks until the lock is granted, unless the operation includes LOCK_NB. The file is opened
    // anew each time, and flock belongs to the open file, so two stores in one process also
    // exclude each other.
    static std::expected<FileLock, std::string> take(const std::filesystem::path& lock_path, int operation)
    {
        int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return std::unexpected(system_error("Could not open", lock_path, errno));
        // A signal can interrupt the wait; the lock is then simply asked for again.
        while (::flock(fd, operation) != 0) {
            if (errno != EINTR) {
                // close may change errno, so the reason for the failed lock is saved first.
                int error = errno;
                ::close(fd);
                return std::unexpected(system_error("Could not lock", lock_path, error));
            }
        }
        return FileLock(fd);
    }
    // Moving hands the descriptor over and leaves -1 behind, so the lock is released once, by the
    // last holder. Returning the lock inside std::expected depends on this.
    FileLock(FileLock&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    FileLock(const FileLock&) = delete;
    ~FileLock()
    {
        if (fd_ >= 0)
            ::close(fd_);  // closing releases the lock
    }

private:
    explicit FileLock(int fd)
        : fd_(fd)
    {
    }
    int fd_;
};

// A file that doesn't exist reads as empty text, which load() turns into a store without entries.
// Other failures to open or read are errors.
std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT)
            return std::string();
        return std::unexpected(system_error("Could not open", path, errno));
    }
    std::string content;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        // An interrupted read has delivered nothing, so it is repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::unexpected(system_error("Could not read", path, errno));
        if (got == 0)
            return content;
        content.append(buffer, static_cast<std::size_t>(got));
    }
}

// Keeps no entries in memory: each operation loads the file again under the lock, so changes made
// by other processes are seen. The mutex orders threads that use the same object, the file lock
// orders everything else.
class FileCredentialStore final : public CredentialStore {
public:
    // The lock has a file of its own because saving renames a new file over the old one. A lock on
    // the credential file would stay with the replaced file and no longer keep out a writer that
    // opens the new one. For credentials.json the lock file is credentials.json.lock.
    explicit FileCredentialStore(std::filesystem::path file)
        : file_(std::move(file))
        , lock_path_(file_.string() + ".lock")
    {
    }

    std::expected<std::optional<std::string>, std::string> get(std::string_view service,
                                                               std::string_view account) override
    {
        std::lock_guard guard(mutex_);
        // The folder has to exist before the lock file can be created in it, even for a read.
        TRY(ensure_private_folder(file_.parent_path()));
        // A shared lock lets several readers in at once but keeps them apart from a change in
        // progress.
        auto lock = TRY(FileLock::take(lock_path_, LOCK_SH));
        Entries entries = TRY(load());
        auto service_entries = entries.find(service);
        if (service_entries == entries.end())
            return std::optional<std::string>{};
        auto found = service_entries->find(account);
        if (found == service_entries->end())
            return std::optional<std::string>{};
        // load() has already checked that each secret is a string, so this conversion holds.
        return std::optional<std::string>(found->get<std::string>());
    }

    std::expected<void, std::string> set(std::string_view service, std::string_view account,
                                         std::string_view secret) override
    {
        // Indexing creates the service object and the account when they are missing; an existing
        // secret is overwritten.
        return change([&](Entries& entries) { entries[std::string(service)][std::string(account)] = secret; });
    }

    std::expected<void, std::string> remove(std::string_view service, std::string_view account) override
    {
        return change([&](Entries& entries) {
            auto service_entries = entries.find(service);
            if (service_entries == entries.end())
                return;
            service_entries->erase(std::string(account));
            // Dropping a service with its last account keeps empty objects out of the file. The
            // iterator is not used after the erase.
            if (service_entries->empty())
                entries.erase(service_entries);
        });
    }

private:
    // Runs one load, edit and save under the exclusive lock. If the lock were released between
    // loading and saving, two writers could start from the same content and the later one would
    // drop the other's entry. The file is rewritten even if the edit changed nothing.
    template <class Edit>
    std::expected<void, std::string> change(Edit edit)
    {
        std::lock_guard guard(mutex_);
        TRY(ensure_private_folder(file_.parent_path()));
        auto lock = TRY(FileLock::take(lock_path_, LOCK_EX));
        Entries entries = TRY(load());
        edit(entries);
        return save(entries);
    }

    std::expected<Entries, std::string> load() const
    {
        std::string content = TRY(read_whole_file(file_));
        // Covers both a missing file and one of zero length.
        if (content.empty())
            return Entries::object();
        auto entries = json::read_text<Entries>(content);
        // Damaged content stops reads and changes alike. Treating it as empty would let the next
        // set() overwrite whatever could still be recovered.
        if (!entries || !valid(*entries))
            return std::unexpected("The credential file " + file_.string() +
                                   " is damaged; repair or remove it to continue");
        return std::move(*entries);
    }

    // Checks the two levels that get() and change() rely on: services are objects and secrets are
    // strings. An empty object passes.
    static bool valid(const Entries& entries)
    {
        if (!entries.is_object())
            return false;
        for (const auto& [service, accounts] : entries.items()) {
            if (!accounts.is_object())
                return false;
            for (const auto& [account, secret] : accounts.items())
                if (!secret.is_string())
                    return false;
        }
        return true;
    }

    std::expected<void, std::string> save(const Entries& entries) const
    {
        std::string text;
        // The text is complete before the file is touched, so a failed encoding leaves the old
        // file in place.
        try {
            text = entries.dump(2);
        } catch (const std::exception& error) {
            return std::unexpected(std::string("Could not encode credentials: ") + error.what());
        }
        if (auto replaced = atomic_file::replace_file(file_, text, atomic_file::Permissions::owner_only); !replaced)
            return std::unexpected("Could not replace " + file_.string() + ": " + replaced.error());
        return {};
    }

    // Must stay declared before lock_path_, whose initial value is built from it.
    std::filesystem::path file_;
    std::filesystem::path lock_path_;
    std::mutex mutex_;
};

}  // namespace

std::shared_ptr<CredentialStore> open_file_credential_store(std::filesystem::path file)
{
    return std::make_shared<FileCredentialStore>(std::move(file));
}

}  // namespace platform::credentials
