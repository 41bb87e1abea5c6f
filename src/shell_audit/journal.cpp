/*
 * Turns audit events into lines of the shell audit log and back. Writing goes through a check of
 * the event's paths, then the JSON writer, then the shared line appender; reading parses one line
 * and does not repeat the path check.
 */
#include "shell_audit/journal.hpp"

#include "result/try.hpp"
#include "shell_audit/json_lines.hpp"
#include "text/utf8.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace shell_audit {
namespace {

// Visits the event itself and, for a run, each entry of its journal with the same object, so a new
// kind of entry or event needs an overload here. An empty journal or failure list passes. Only
// paths are checked, not a run's other text.
struct PathsValid {
    bool operator()(const records::CreatedEntry& entry) const { return text::is_valid_utf8(entry.path); }
    bool operator()(const records::MovedEntry& entry) const
    {
        return text::is_valid_utf8(entry.from) && text::is_valid_utf8(entry.to);
    }
    bool operator()(const records::TrashedEntry& entry) const
    {
        return text::is_valid_utf8(entry.original) && text::is_valid_utf8(entry.staged);
    }
    bool operator()(const records::RunRecord& run) const
    {
        for (const records::JournalEntry& entry : run.journal.entries)
            if (!std::visit(*this, entry))
                return false;
        return true;
    }
    bool operator()(const records::UndoneRecord& undone) const
    {
        for (const records::UndoFailure& failure : undone.failures)
            if (!text::is_valid_utf8(failure.path))
                return false;
        return true;
    }
};

}  // namespace

std::expected<std::string, std::string> serialize_audit_event(const AuditEvent& event)
{
    if (!std::visit(PathsValid{}, event))
        return std::unexpected("path contains invalid UTF-8 characters");
    return json::write_text(event);
}

std::expected<AuditEvent, std::string> read_audit_event(std::string_view line)
{
    return json::read_text<AuditEvent>(line);
}

std::expected<void, std::string> append_shell_audit_event(const std::filesystem::path& data_folder,
                                                          const AuditEvent& event)
{
    // Serializing comes first, so an event with a bad path leaves the folder and the log
    // untouched.
    std::string line = TRY(serialize_audit_event(event));
    return append_json_line(data_folder, shell_audit_file, line);
}

}  // namespace shell_audit
