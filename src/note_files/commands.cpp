/*
 * Provides the command that begins a backend session and reconciles a note's attachment rows with
 * the ids passed in. Failures while reconciling are only logged, so the answer is still null.
 */
#include "note_files/commands.hpp"

#include "note_files/rows.hpp"
#include "result/try.hpp"

namespace note_files {
namespace {

command::CommandResult note_files_sync(command::State<backend_auth::Backend> backend, std::string note_id,
                                       std::vector<std::string> attachment_ids)
{
    auto session = TRY(backend_auth::Session::begin(*backend));
    sync_note_file_rows(session, note_id, attachment_ids);
    return json::Value(nullptr);
}

}  // namespace

std::vector<command::CommandEntry> commands()
{
    return {command::entry("note_files_sync", command::Execution::async, &note_files_sync, "noteId", "attachmentIds")};
}

}  // namespace note_files
