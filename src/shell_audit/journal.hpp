#pragma once
// The lines of the shell audit log, shell_audit.jsonl: a "run" line with the
// run's steps, output and undo journal, and an "undone" line for each undo of a
// run (the records are in records/shell.hpp).
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "records/shell.hpp"

namespace shell_audit {

using records::AuditEvent;

inline constexpr std::string_view shell_audit_file = "shell_audit.jsonl";

// One compact line; fails with "path contains invalid UTF-8 characters" when a
// path of the event is not valid UTF-8.
std::expected<std::string, std::string> serialize_audit_event(const AuditEvent& event);

// One line read strictly: every field required (`deviation` may be null or
// missing), repeated keys refused, unknown keys skipped.
std::expected<AuditEvent, std::string> read_audit_event(std::string_view line);

// Appends the event's line to shell_audit.jsonl in `data_folder`.
std::expected<void, std::string> append_shell_audit_event(const std::filesystem::path& data_folder,
                                                          const AuditEvent& event);

}  // namespace shell_audit
