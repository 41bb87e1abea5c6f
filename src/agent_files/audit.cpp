/*
 * Turns the record of a settled file request into JSON text and appends it to the log, printing
 * the reason to standard error when that fails.
 */
#include "agent_files/audit.hpp"

#include <cstdio>

#include "shell_audit/json_lines.hpp"
#include "json/write.hpp"

namespace agent_files {

void write_file_audit_record(const std::filesystem::path& data_folder, const FileAuditRecord& record)
{
    auto appended = shell_audit::append_json_line(data_folder, file_audit_file, json::write_text(record));
    if (!appended)
        std::fprintf(stderr, "agent files: could not write audit record: %s\n", appended.error().c_str());
}

}  // namespace agent_files
