/*
 * Writes one agent terminal decision as a JSON line through the shared appender.
 */
#include "shell_audit/terminal_audit.hpp"

#include <cstdio>

#include "shell_audit/json_lines.hpp"
#include "json/write.hpp"

namespace shell_audit {

void write_terminal_audit_record(const std::filesystem::path& data_folder, const TerminalAuditRecord& record)
{
    TerminalAuditRecord line = record;
    // A false timedOut becomes none, as if never set; working on a copy leaves the caller's record
    // unchanged.
    if (line.timedOut != true)
        line.timedOut.reset();
    auto appended = append_json_line(data_folder, terminal_audit_file, json::write_text(line));
    if (!appended)
        std::fprintf(stderr, "agent terminal: could not write audit record: %s\n", appended.error().c_str());
}

}  // namespace shell_audit
