#pragma once
// The manifests prepared and waiting for the user's answer, for the life of the
// process. Taking one out is what settles it: it runs at most once. A manifest
// belongs to the user it was prepared for: another user signed in meanwhile
// can neither run nor discard it.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "records/shell.hpp"

namespace shell_manifests {

struct HeldManifest {
    std::string alias;  // as the request named it; resolved again when it runs
    std::vector<records::ShellManifestStep> steps;
    std::string owner;  // the user it was prepared for, "" when signed out
};

class ShellManifests {
public:
    // Replaces a manifest already held under the id.
    void insert(const std::string& id, HeldManifest manifest);
    std::optional<HeldManifest> take(const std::string& id, std::string_view owner);
    void discard(const std::string& id, std::string_view owner) { take(id, owner); }

private:
    std::mutex mutex_;
    std::unordered_map<std::string, HeldManifest> held_;
};

}  // namespace shell_manifests
