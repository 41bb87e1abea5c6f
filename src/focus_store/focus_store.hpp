#pragma once
// The focus guard's settings and nudge history in the user's store. They are
// written clean and without outbox rows: focus records never leave this
// device. Every operation first takes over the old focus files of the data
// folder, once per store.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "local_store/user_store.hpp"
#include "records/focus.hpp"

namespace focus_store {

inline constexpr std::string_view settings_collection = "settings";
inline constexpr std::string_view guard_settings_id = "focusGuard";
inline constexpr std::string_view history_collection = "focusSessions";
inline constexpr std::string_view migration_marker = "migration.focus_json.v1";
inline constexpr std::string_view legacy_settings_file = "focus_guard_settings.json";
inline constexpr std::string_view legacy_history_file = "focus_history.jsonl";
inline constexpr std::size_t default_history_limit = 200;

// Receives one warning line; the caller decides where it goes.
using Warn = std::function<void(std::string_view)>;

// Where the old files lie and where warnings go.
struct FocusFiles {
    std::filesystem::path data_folder;
    Warn warn;
};

// The data folder's files, with warnings written to standard error.
FocusFiles program_focus_files(std::filesystem::path data_folder);

// "{sessionStartedAt}:{occurredAt}:{nudgeCount}".
std::string history_entry_id(const records::FocusHistoryEntry& entry);

// Imports the old settings file and history file once. A settings file that
// cannot be read costs one warning line and leaves the defaults; malformed
// history lines are skipped.
std::expected<void, std::string> migrate_focus_json(local_store::UserStore& store, const FocusFiles& files);

// Clamped; the defaults when none were saved.
std::expected<records::FocusGuardSettings, std::string> load_focus_guard_settings(local_store::UserStore& store,
                                                                                  const FocusFiles& files);
std::expected<void, std::string> save_focus_guard_settings(local_store::UserStore& store, const FocusFiles& files,
                                                           const records::FocusGuardSettings& settings);

std::expected<void, std::string> append_focus_history(local_store::UserStore& store, const FocusFiles& files,
                                                      const records::FocusHistoryEntry& entry);
// Newest `occurredAt` first, at most `limit`.
std::expected<std::vector<records::FocusHistoryEntry>, std::string>
list_focus_history(local_store::UserStore& store, const FocusFiles& files, std::size_t limit = default_history_limit);

}  // namespace focus_store
