#pragma once
// The file tools' audit log, agent_files_audit.jsonl in the program's data
// folder: one line for each request that was settled, holding no file content.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "records/shell.hpp"
#include "json/form.hpp"

namespace agent_files {

using records::ApprovalOutcome;

enum class FileOperation { file_read, file_edit, file_write };
constexpr auto json_form(std::type_identity<FileOperation>)
{
    return json::enumeration<FileOperation>("file_read", "file_edit", "file_write");
}

struct FileAuditRecord {
    std::int64_t at = 0;  // when the request arrived, also for a later approval or decline
    std::string streamId;
    std::string folder;  // the alias as the request named it
    FileOperation operation = FileOperation::file_read;
    std::string path;  // as the request wrote it
    ApprovalOutcome decision = ApprovalOutcome::rejected;
    std::optional<std::string> detail;

    static constexpr auto json_form = json::record<FileAuditRecord>(
        "FileAuditRecord", json::required("at", &FileAuditRecord::at),
        json::required("streamId", &FileAuditRecord::streamId), json::required("folder", &FileAuditRecord::folder),
        json::required("operation", &FileAuditRecord::operation), json::required("path", &FileAuditRecord::path),
        json::required("decision", &FileAuditRecord::decision), json::optional("detail", &FileAuditRecord::detail));
};

inline constexpr std::string_view file_audit_file = "agent_files_audit.jsonl";

// Appends the record's line in `data_folder`. A failure costs only that line:
// it is reported on standard error and the caller goes on.
void write_file_audit_record(const std::filesystem::path& data_folder, const FileAuditRecord& record);

}  // namespace agent_files
