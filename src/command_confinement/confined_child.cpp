/*
 * Prepares a command's confinement ahead of its start and applies it in the process to be
 * confined. prepare() picks by kind: bubblewrap gets wrapper words, which wrap() puts before the
 * command, while Landlock gets a ruleset descriptor, which enter() puts in force. A caller can use
 * both calls for every kind, as each does nothing where it has no part. The object owns the
 * descriptor and closes it when destroyed.
 */
#include "command_confinement/confined_child.hpp"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <system_error>
#include <utility>

#include "command_confinement/bubblewrap.hpp"
#include "command_confinement/landlock.hpp"

namespace command_confinement {

std::optional<ConfinedChild> ConfinedChild::prepare(const Confinement& confinement, const Grant& grant,
                                                    const std::filesystem::path& working_folder, std::string& error)
{
    ConfinedChild child;
    child.kind_ = confinement.kind;
    child.cut_network_ = !grant.network;
    if (confinement.kind == ConfinementKind::namespaces)
        child.wrapper_ = bubblewrap::wrapper(grant, working_folder);
    if (confinement.kind != ConfinementKind::landlock)
        return child;
    // A negative descriptor means failure; the error text has then been left to make_ruleset, and
    // the caller gets no child.
    child.ruleset_ = landlock::make_ruleset(confinement.landlock_abi, grant, error);
    if (child.ruleset_ < 0)
        return std::nullopt;
    std::error_code missing;
    std::filesystem::path staging = staging_folder_of(grant.root);
    if (std::filesystem::is_directory(std::filesystem::symlink_status(staging, missing)))
        child.staging_ = staging.string();
    return child;
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs to
// this object.
ConfinedChild::ConfinedChild(ConfinedChild&& other) noexcept
    : kind_(other.kind_)
    , ruleset_(std::exchange(other.ruleset_, -1))
    , cut_network_(other.cut_network_)
    , staging_(std::move(other.staging_))
    , wrapper_(std::move(other.wrapper_))
{
}

ConfinedChild::~ConfinedChild()
{
    if (ruleset_ >= 0)
        ::close(ruleset_);
}

std::vector<std::string> ConfinedChild::wrap(std::vector<std::string> command) const
{
    if (wrapper_.empty())
        return command;
    std::vector<std::string> words = wrapper_;
    words.insert(words.end(), std::make_move_iterator(command.begin()), std::make_move_iterator(command.end()));
    return words;
}

bool ConfinedChild::enter() const noexcept
{
    if (kind_ != ConfinementKind::landlock)
        return true;
    // Where the process may make namespaces (as root, or where user namespaces
    // are open to it), the network is cut whole (UDP too, which Landlock does
    // not judge) and the staging folder is covered by an empty read-only
    // folder. Elsewhere Landlock alone confines it.
    int namespaces = CLONE_NEWNS | (cut_network_ ? CLONE_NEWNET : 0);
    // A refused unshare is no failure: the mounts are skipped and the ruleset still applies. Once
    // it succeeds, a failing mount ends in false.
    if (::unshare(namespaces) == 0) {
        // Without private propagation, the mount below could spread to the namespace this process
        // came from.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;
        if (!staging_.empty() && ::mount("tmpfs", staging_.c_str(), "tmpfs",
                                         MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=4k,mode=0500") != 0)
            return false;
    }
    // Last, because a process under Landlock filesystem rules may no longer change its mounts.
    return landlock::restrict_self(ruleset_);
}

}  // namespace command_confinement
