/*
 * Holds waiting manifests by id behind one mutex, so that preparing and answering may happen on
 * different threads.
 */
#include "shell_manifests/registry.hpp"

namespace shell_manifests {

void ShellManifests::insert(const std::string& id, HeldManifest manifest)
{
    std::lock_guard lock(mutex_);
    held_.insert_or_assign(id, std::move(manifest));
}

// Lookup and removal share one lock, so two concurrent calls cannot both get the manifest. A wrong
// owner leaves it held.
std::optional<HeldManifest> ShellManifests::take(const std::string& id, std::string_view owner)
{
    std::lock_guard lock(mutex_);
    auto found = held_.find(id);
    if (found == held_.end() || found->second.owner != owner)
        return std::nullopt;
    HeldManifest manifest = std::move(found->second);
    held_.erase(found);
    return manifest;
}

}  // namespace shell_manifests
