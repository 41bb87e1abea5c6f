#pragma once
// Checking for a newer release and fetching its package. The manifest is fetched
// from the configured endpoint; a package is accepted only when its minisign
// signature verifies against the configured public key. Installing is the one
// step this platform does not offer: packages are installed by the system's
// package manager.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/updater/manifest.hpp"

namespace platform {

struct UpdaterSettings {
    std::vector<std::string> endpoints;  // the manifest's address, tried in order
    std::string pubkey;  // Base64 of a minisign public-key file
    std::string current_version;
    std::chrono::milliseconds timeout{30'000};
    std::size_t max_manifest_bytes = 1024 * 1024;
    std::size_t max_package_bytes = 512 * 1024 * 1024;
};

// The build's settings: the release location's latest.json and the configured key (a
// build without one reads ZINTRA_UPDATER_PUBKEY).
UpdaterSettings default_updater_settings(std::string release_location, std::string current_version);

struct UpdateOffer {
    std::string version;
    std::string current_version;
    std::string notes;
    std::optional<std::string> date;
};

inline constexpr std::string_view install_not_supported =
    "installing updates is not supported on this platform: install the new version with your system's package "
    "manager";

// What a package download tells as it goes: its size once the answer's head
// is in (unknown when the server gives none), each piece, and its end.
struct DownloadProgress {
    enum class Stage { started, progress, finished };
    Stage stage = Stage::started;
    std::optional<std::uint64_t> content_length = std::nullopt;  // started only
    std::uint64_t chunk_length = 0;  // progress only
};
using ProgressSink = std::function<void(const DownloadProgress&)>;

// Shared by the commands; remembers the last offer so that the install step acts on
// what the user was shown. Safe to use from several threads.
class Updater {
public:
    explicit Updater(UpdaterSettings settings);

    // None when the running version is the newest.
    std::expected<std::optional<UpdateOffer>, std::string> check();
    // The offered package, downloaded and verified.
    std::expected<std::vector<std::uint8_t>, std::string> download(const ProgressSink& progress = {});
    // Downloads and verifies the package, then answers that installing is not supported.
    std::expected<void, std::string> download_and_install(const ProgressSink& progress = {});
    std::expected<void, std::string> install();

private:
    std::expected<std::string, std::string> fetch(const std::string& url, std::size_t limit,
                                                  const ProgressSink& progress = {});

    UpdaterSettings settings_;
    std::mutex mutex_;
    std::optional<ReleaseManifest> offered_;
};

}  // namespace platform
