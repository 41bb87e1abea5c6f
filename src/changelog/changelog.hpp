#pragma once
// The release notes the front end shows: changelog.json at the release location.
#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "command/command.hpp"

namespace changelog {

// The maker's release location (a build setting, or ZINTRA_RELEASE_LOCATION when set),
// without a trailing slash.
std::string_view release_location();

struct FetchSettings {
    std::string url;
    std::chrono::milliseconds total_timeout{10'000};
    // Release notes are small; a larger answer is refused rather than held in memory.
    std::size_t max_body_bytes = 4 * 1024 * 1024;
};

FetchSettings default_fetch_settings();

// The body decoded as UTF-8 (invalid sequences replaced), or the error text the
// command answers.
std::expected<std::string, std::string> fetch_changelog_text(const FetchSettings& settings);

}  // namespace changelog
