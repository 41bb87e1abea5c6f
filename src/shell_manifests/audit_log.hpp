#pragma once
// Reading the shell audit log back: the listing shows the first events, and an
// undo looks its run up in the whole log, so that an undo line anywhere in it
// keeps the run from being undone twice.
//
// The log is shared by everyone who uses this data folder, so each run and
// undo line carries its owner's `userId`, and a user lists and undoes only
// their own runs. Lines without it predate owners and belong to no one.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/shell.hpp"

namespace shell_manifests {

inline constexpr std::size_t most_listed_events = 2000;

// The owner recorded for runs of the signed-in user: their id, or "" when
// signed out (the signed-out state has grants of its own).
std::string run_owner(const std::optional<std::string>& signed_in_user);

// shell_audit.jsonl in the data folder, which is created when missing.
std::expected<std::filesystem::path, std::string> shell_audit_path(const std::filesystem::path& data_folder);

// The first of `owner`'s events in file order. Lines that do not parse are skipped; a line
// that is not UTF-8 ends the listing. No log yet is an empty list.
std::expected<std::vector<records::AuditEvent>, std::string>
read_shell_audit_events(const std::filesystem::path& data_folder, std::string_view owner);

// `owner`'s run from anywhere in the log, or "that run has already been
// undone" or "no such run" (also for a run of someone else).
std::expected<records::RunRecord, std::string> find_run_to_undo(const std::filesystem::path& data_folder,
                                                                std::string_view run_id, std::string_view owner);

}  // namespace shell_manifests
