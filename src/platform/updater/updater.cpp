/*
 * Looks for a newer release, remembers it and downloads its package. check() fetches the manifest
 * and stores it as the current offer when its version is higher; download() works from that stored
 * offer, so a successful check() has to come first. Both go through fetch(), which enforces a size
 * limit and reports progress. The mutex guards only the stored offer and is not held during
 * network traffic, while the settings stay as the constructor received them.
 */
#include "platform/updater/updater.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>

#include "http/client.hpp"
#include "http/status_text.hpp"
#include "platform/updater/minisign.hpp"
#include "text/ascii.hpp"

namespace platform {
namespace {

// The size a server announces, when it announces one that reads as a number.
std::optional<std::uint64_t> content_length(const std::vector<http::Header>& headers)
{
    for (const auto& header : headers) {
        if (text::ascii_lower(header.name) != "content-length")
            continue;
        std::uint64_t length = 0;
        const char* end = header.value.data() + header.value.size();
        auto [stop, error] = std::from_chars(header.value.data(), end, length);
        // The whole value has to be digits: "1024" gives 1024, while "1024 bytes" stops early and
        // a number too large for 64 bits sets an error. Such a header is passed over and the
        // search goes on.
        if (error == std::errc() && stop == end)
            return length;
    }
    return std::nullopt;
}

}  // namespace

UpdaterSettings default_updater_settings(std::string release_location, std::string current_version)
{
    UpdaterSettings settings;
    settings.endpoints = {release_location + "/latest.json"};
    settings.pubkey = ZINTRA_UPDATER_PUBKEY;
    // Only a build without a key of its own takes one from the environment (a test rig
    // signing its own releases): a configured key is never replaced.
    if (const char* configured = std::getenv("ZINTRA_UPDATER_PUBKEY"); settings.pubkey.empty() && configured)
        settings.pubkey = configured;
    settings.current_version = std::move(current_version);
    return settings;
}

Updater::Updater(UpdaterSettings settings)
    : settings_(std::move(settings))
{
}

// Gathers the body in memory through two callbacks, then sorts out the result once the stream has
// ended. An empty sink is allowed; check() passes none.
std::expected<std::string, std::string> Updater::fetch(const std::string& url, std::size_t limit,
                                                       const ProgressSink& progress)
{
    http::Settings client_settings;
    client_settings.total_timeout = std::nullopt;  // packages may be large; stalls still end the transfer
    client_settings.connect_timeout = settings_.timeout;
    client_settings.read_timeout = settings_.timeout;
    auto client = http::Client::build(client_settings);
    if (!client)
        return std::unexpected(client.error());
    std::string body;
    bool too_large = false;
    auto tell = [&](DownloadProgress event) {
        if (progress)
            progress(event);
    };
    auto on_head = [&](unsigned status, const std::vector<http::Header>& headers) {
        bool ok = status >= 200 && status <= 299;
        // The started event is sent only for a 2xx answer, so an error page never looks like a
        // download beginning.
        if (ok)
            tell({.stage = DownloadProgress::Stage::started, .content_length = content_length(headers)});
        return ok;
    };
    auto on_data = [&](std::string_view piece) {
        // Tested before appending, so the body never grows past the limit. With a limit of 10 and
        // 8 bytes held, a piece of 2 is accepted and a piece of 3 is refused.
        if (body.size() + piece.size() > limit) {
            too_large = true;
            return false;
        }
        body.append(piece);
        tell({.stage = DownloadProgress::Stage::progress, .chunk_length = piece.size()});
        return true;
    };
    auto response = (*client)->stream({http::Method::Get, url}, on_head, on_data);
    if (!response)
        return std::unexpected(response.error());
    if (response->status < 200 || response->status > 299)
        return std::unexpected(fmt::format("{} answered {}", url, http::status_text(response->status)));
    // Reported ahead of body_error so that an oversized body gets a message naming the limit.
    if (too_large)
        return std::unexpected(fmt::format("{} is larger than {} bytes", url, limit));
    if (response->body_error)
        return std::unexpected(*response->body_error);
    tell({.stage = DownloadProgress::Stage::finished});
    return body;
}

std::expected<std::optional<UpdateOffer>, std::string> Updater::check()
{
    if (settings_.endpoints.empty() || settings_.pubkey.empty())
        return std::unexpected("updates are not configured for this build");
    std::string last_error;
    for (const std::string& endpoint : settings_.endpoints) {
        auto text = fetch(endpoint, settings_.max_manifest_bytes);
        if (!text) {
            // Only a failed fetch moves on to the next endpoint, and the last such error is the
            // one reported. The first endpoint that delivers a text decides the result.
            last_error = text.error();
            continue;
        }
        auto manifest = read_manifest(*text, current_platform_key());
        if (!manifest)
            return std::unexpected(manifest.error());
        auto order = compare_versions(manifest->version, settings_.current_version);
        std::lock_guard lock(mutex_);
        // A version that cannot be compared is treated like one that is not newer: the earlier
        // offer is dropped and the caller gets none. The failure returns above leave the earlier
        // offer in place.
        if (!order || *order <= 0) {
            offered_.reset();
            return std::optional<UpdateOffer>();
        }
        offered_ = *manifest;
        return UpdateOffer{manifest->version, settings_.current_version, manifest->notes, manifest->date};
    }
    return std::unexpected(fmt::format("could not check for updates: {}", last_error));
}

std::expected<std::vector<std::uint8_t>, std::string> Updater::download(const ProgressSink& progress)
{
    std::optional<ReleaseManifest> offer;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock so that a check() on another thread can replace the offer while
        // this download runs.
        offer = offered_;
    }
    if (!offer)
        return std::unexpected("no update has been offered: check for updates first");
    if (!offer->package)
        return std::unexpected(fmt::format("version {} has no package for this platform", offer->version));
    // The key is read before the transfer, so an unusable key fails without downloading anything.
    auto key = minisign::read_public_key(settings_.pubkey);
    if (!key)
        return std::unexpected(key.error());
    auto body = fetch(offer->package->url, settings_.max_package_bytes, progress);
    if (!body)
        return std::unexpected(fmt::format("could not download the update: {}", body.error()));
    std::vector<std::uint8_t> package(body->begin(), body->end());
    // The sink has already received its finished event from fetch() by now, so that event means
    // the transfer ended, not that the package was accepted.
    if (auto verified = minisign::verify(*key, offer->package->signature, package); !verified)
        return std::unexpected(fmt::format("the update was refused: {}", verified.error()));
    return package;
}

std::expected<void, std::string> Updater::download_and_install(const ProgressSink& progress)
{
    // The package bytes are dropped after verification; a download error is returned as it is, and
    // success leads to the answer from install().
    auto package = download(progress);
    if (!package)
        return std::unexpected(package.error());
    return install();
}

std::expected<void, std::string> Updater::install() { return std::unexpected(std::string(install_not_supported)); }

}  // namespace platform
