/*
 * Reads the shared audit log line by line and hands each parsed event to a callback, which decides
 * what to keep and when to stop. The listing and the undo lookup are two such callbacks over the
 * same reader. They differ in how they treat a line that is not UTF-8 and in whether they may stop
 * early. Nothing is cached, so each call reads the log from its start.
 */
#include "shell_manifests/audit_log.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <variant>

#include <fmt/format.h>

#include "result/try.hpp"
#include "shell_audit/journal.hpp"
#include "text/utf8.hpp"

namespace shell_manifests {
namespace {

namespace fs = std::filesystem;

// The undo lookup must skip a damaged line and read on; if it ended there, it would miss a later
// undo line and offer the run again.
enum class UnreadableLine { ends_reading, is_skipped };

// Calls `take` with each event in file order until it answers false.
std::expected<void, std::string> read_events(const fs::path& data_folder, UnreadableLine unreadable,
                                             const std::function<bool(records::AuditEvent&&)>& take)
{
    fs::path path = TRY(shell_audit_path(data_folder));
    std::error_code no_metadata;
    // A log that does not exist yet counts as one without events, not as a failure.
    if (!fs::exists(fs::status(path, no_metadata)))
        return {};
    std::ifstream log(path, std::ios::binary);
    if (!log)
        return std::unexpected(fmt::format("could not open {}: {}", path.string(), std::strerror(errno)));
    for (std::string line; std::getline(log, line);) {
        // getline removes only the line feed, and binary mode leaves the carriage return of a CRLF
        // line in place.
        if (line.ends_with('\r'))
            line.pop_back();
        if (!text::is_valid_utf8(line)) {
            if (unreadable == UnreadableLine::ends_reading)
                return {};
            continue;
        }
        auto event = shell_audit::read_audit_event(line);
        // A line that does not parse never reaches `take`, and an answer of false ends the reading
        // as a success.
        if (event && !take(std::move(*event)))
            return {};
    }
    return {};
}

bool belongs_to(const records::AuditEvent& event, std::string_view owner)
{
    // The generic lambda compiles only while every event type in the variant has a `userId`.
    return std::visit([&](const auto& line) { return line.userId == owner; }, event);
}

}  // namespace

std::string run_owner(const std::optional<std::string>& signed_in_user) { return signed_in_user.value_or(""); }

std::expected<fs::path, std::string> shell_audit_path(const fs::path& data_folder)
{
    std::error_code error;
    fs::create_directories(data_folder, error);
    // Finding the folder already there is no error, so only a real failure to create it is
    // reported.
    if (error)
        return std::unexpected(fmt::format("could not create {}: {}", data_folder.string(), error.message()));
    return data_folder / shell_audit::shell_audit_file;
}

std::expected<std::vector<records::AuditEvent>, std::string> read_shell_audit_events(const fs::path& data_folder,
                                                                                     std::string_view owner)
{
    std::vector<records::AuditEvent> events;
    TRY(read_events(data_folder, UnreadableLine::ends_reading, [&](records::AuditEvent&& event) {
        // Events of other owners are passed over without counting towards the limit.
        if (!belongs_to(event, owner))
            return true;
        events.push_back(std::move(event));
        // False once the 2000th event is stored, so the list never grows beyond
        // most_listed_events.
        return events.size() < most_listed_events;
    }));
    return events;
}

std::expected<records::RunRecord, std::string> find_run_to_undo(const fs::path& data_folder, std::string_view run_id,
                                                                std::string_view owner)
{
    std::optional<records::RunRecord> run;
    bool undone = false;
    // An undo line follows its run in the log, so finding the run is no reason to stop; the
    // callback answers true to the end. Undo lines are matched by run id alone, the run by id and
    // owner, and the first matching run is kept.
    TRY(read_events(data_folder, UnreadableLine::is_skipped, [&](records::AuditEvent&& event) {
        if (auto* line = std::get_if<records::UndoneRecord>(&event))
            undone = undone || line->run_id == run_id;
        else if (auto* record = std::get_if<records::RunRecord>(&event);
                 record && !run && record->id == run_id && record->userId == owner)
            run = std::move(*record);
        return true;
    }));
    if (undone)
        return std::unexpected("that run has already been undone");
    if (!run)
        return std::unexpected("no such run");
    return std::move(*run);
}

}  // namespace shell_manifests
