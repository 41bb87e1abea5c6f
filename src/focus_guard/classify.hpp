#pragma once
// How the guard reads a foreground window: the web host in its title, the
// distraction catalogue, the user's allow and block lists and the grants.
// "Contains" is a byte-wise substring test after ASCII lower-casing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/focus.hpp"

namespace focus_guard {

// The first dotted word of the title that ends in a known top-level domain,
// lower-cased; none when the title names no host.
std::optional<std::string> host_from_window_title(std::string_view title);

bool is_allowed(std::string_view process, const std::optional<std::string>& host,
                const records::FocusGuardSettings& settings);

// Processes of the desktop shell itself, which a shield must never cover.
bool is_system_shell_process(std::string_view process);

// The block-list entries, as written in the settings, that the process and
// then the host contain.
std::vector<std::string> block_list_matches(std::string_view process, const std::optional<std::string>& host,
                                            const records::FocusGuardSettings& settings);

bool has_active_grant(std::string_view process, const std::vector<records::FocusShieldGrant>& grants, std::int64_t now);

// The labels of the catalogue rows the process or the title match, in
// catalogue order.
std::vector<std::string> catalogue_matches(std::string_view process, std::string_view title);

}  // namespace focus_guard
