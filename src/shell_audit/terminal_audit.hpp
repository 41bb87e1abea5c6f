#pragma once
// The agent terminal's audit log, agent_terminal_audit.jsonl: one line for each
// request that ended in a decision, never read back and holding no output.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "records/shell.hpp"
#include "json/form.hpp"

namespace shell_audit {

using records::ApprovalOutcome;

// One line of the log.
struct TerminalAuditRecord {
    std::int64_t at = 0;  // when the request arrived, also for a later approval or decline
    std::string streamId;
    std::string folder;  // the alias as the request named it
    std::string command;  // as the request gave it
    ApprovalOutcome decision = ApprovalOutcome::rejected;
    std::optional<std::int64_t> exitCode = std::nullopt;
    std::optional<bool> timedOut = std::nullopt;  // only ever true

    static constexpr auto json_form =
        json::record<TerminalAuditRecord>("TerminalAuditRecord", json::required("at", &TerminalAuditRecord::at),
                                          json::required("streamId", &TerminalAuditRecord::streamId),
                                          json::required("folder", &TerminalAuditRecord::folder),
                                          json::required("command", &TerminalAuditRecord::command),
                                          json::required("decision", &TerminalAuditRecord::decision),
                                          json::optional("exitCode", &TerminalAuditRecord::exitCode),
                                          json::optional("timedOut", &TerminalAuditRecord::timedOut));
};

inline constexpr std::string_view terminal_audit_file = "agent_terminal_audit.jsonl";

// Appends the record's line in `data_folder`. A failure costs only that line:
// it is reported on standard error and the caller goes on.
void write_terminal_audit_record(const std::filesystem::path& data_folder, const TerminalAuditRecord& record);

}  // namespace shell_audit
