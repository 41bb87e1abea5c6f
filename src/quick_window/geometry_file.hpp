#pragma once
// The remembered place of the quick window: quick_window_geometry.json in the
// application's folder of the user's configuration folder.
#include <expected>
#include <optional>
#include <string>

#include "records/window.hpp"

namespace quick_window {

inline constexpr const char* geometry_file_name = "quick_window_geometry.json";

// $XDG_CONFIG_HOME (else ~/.config) / <identifier> / quick_window_geometry.json; the
// folder is created when missing.
std::expected<std::string, std::string> quick_geometry_path(const std::string& identifier);

// None when the file is missing, unreadable, malformed or holds an invalid geometry.
std::optional<records::QuickGeometry> load_quick_window_geometry(const std::string& path);

// Writes only a valid geometry, replacing the file whole; failures are ignored.
void write_quick_window_geometry(const std::string& path, const records::QuickGeometry& geometry);

}  // namespace quick_window
