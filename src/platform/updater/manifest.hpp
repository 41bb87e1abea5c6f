#pragma once
// The release manifest `latest.json`:
//   {"version":"0.32.0","notes":"...","pub_date":"2026-01-01T00:00:00Z",
//    "platforms":{"linux-x86_64":{"url":"https://...","signature":"<Base64 minisign>"}}}
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct ReleasePackage {
    std::string url;
    std::string signature;
};

struct ReleaseManifest {
    std::string version;
    std::string notes;
    std::optional<std::string> date;
    std::optional<ReleasePackage> package;  // for this platform, when the release has one
};

// The manifest's key for packages that run here, such as "linux-x86_64".
std::string_view current_platform_key();

std::expected<ReleaseManifest, std::string> read_manifest(std::string_view text, std::string_view platform_key);

// Semantic versions compared by precedence: negative when a < b, 0 when equal.
// None when either is not a version.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

}  // namespace platform
