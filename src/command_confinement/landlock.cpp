#include "command_confinement/landlock.hpp"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

namespace command_confinement::landlock {
namespace {

// Rights of later ABIs than the header may know (values fixed by the kernel).
constexpr std::uint64_t fs_truncate = 1ULL << 14;  // ABI 3
constexpr std::uint64_t fs_ioctl_dev = 1ULL << 15;  // ABI 5
constexpr std::uint64_t net_bind_tcp = 1ULL << 0;  // ABI 4
constexpr std::uint64_t net_connect_tcp = 1ULL << 1;  // ABI 4
constexpr std::uint64_t scope_abstract_unix_socket = 1ULL << 0;  // ABI 6
constexpr std::uint64_t scope_signal = 1ULL << 1;  // ABI 6

// The attribute as the kernel reads it; its size tells the kernel which fields
// the caller knows.
struct RulesetAttribute {
    std::uint64_t handled_access_fs = 0;
    std::uint64_t handled_access_net = 0;
    std::uint64_t scoped = 0;
};

struct PathBeneath {
    std::uint64_t allowed_access;
    std::int32_t parent_fd;
} __attribute__((packed));

constexpr std::uint64_t fs_read = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
constexpr std::uint64_t fs_run = fs_read | LANDLOCK_ACCESS_FS_EXECUTE;

std::uint64_t fs_rights(int abi)
{
    std::uint64_t rights = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;  // ABI 1: bits 0 to 12
    if (abi >= 2)
        rights |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3)
        rights |= fs_truncate;
    if (abi >= 5)
        rights |= fs_ioctl_dev;
    return rights;
}

std::size_t attribute_size(int abi)
{
    if (abi >= 6)
        return sizeof(RulesetAttribute);
    if (abi >= 4)
        return offsetof(RulesetAttribute, scoped);
    return offsetof(RulesetAttribute, handled_access_net);
}

// A place that does not exist on this machine (/lib32, /libx32) is left out.
bool allow_beneath(int ruleset, const std::filesystem::path& place, std::uint64_t rights, std::string& error)
{
    int parent = ::open(place.c_str(), O_PATH | O_CLOEXEC);
    if (parent < 0)
        return errno == ENOENT || errno == ENOTDIR || errno == EACCES;
    // A file may be given only the rights that apply to files.
    struct stat status { };
    if (::fstat(parent, &status) == 0 && !S_ISDIR(status.st_mode))
        rights &= LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
                  fs_truncate | fs_ioctl_dev;
    PathBeneath rule{rights, parent};
    bool added = ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
    if (!added)
        error = fmt::format("the kernel refused a rule for {}: {}", place.string(), std::strerror(errno));
    ::close(parent);
    return added;
}

// Every rule of one command's rule set.
bool add_rules(int abi, int ruleset, const Grant& grant, std::string& error)
{
    std::uint64_t all = fs_rights(abi);
    for (const std::filesystem::path& place : readable_system_places())
        if (!allow_beneath(ruleset, place, fs_run & all, error))
            return false;
    for (const std::filesystem::path& program : grant.programs)
        if (!allow_beneath(ruleset, program, fs_run & all, error))
            return false;
    std::uint64_t device = fs_read | LANDLOCK_ACCESS_FS_WRITE_FILE | (abi >= 5 ? fs_ioctl_dev : 0);
    // /proc is read for the process's own state; its links into other roots
    // (/proc/self/root) resolve to the places above, which Landlock judges.
    return allow_beneath(ruleset, "/dev", device, error) && allow_beneath(ruleset, "/proc", fs_read, error) &&
           allow_beneath(ruleset, grant.root, all, error);
}

}  // namespace

int probe_abi() noexcept
{
    long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi > 0 ? static_cast<int>(abi) : 0;
}

int make_ruleset(int abi, const Grant& grant, std::string& error)
{
    RulesetAttribute attribute{.handled_access_fs = fs_rights(abi)};
    if (abi >= 4 && !grant.network)
        attribute.handled_access_net = net_bind_tcp | net_connect_tcp;
    if (abi >= 6)
        attribute.scoped = scope_abstract_unix_socket | scope_signal;
    auto ruleset = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attribute, attribute_size(abi), 0));
    if (ruleset < 0) {
        error = fmt::format("the kernel refused a Landlock rule set: {}", std::strerror(errno));
        return -1;
    }
    if (!add_rules(abi, ruleset, grant, error)) {
        ::close(ruleset);
        return -1;
    }
    return ruleset;
}

bool restrict_self(int ruleset) noexcept
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    return ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
}

}  // namespace command_confinement::landlock
