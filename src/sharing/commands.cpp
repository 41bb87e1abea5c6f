/*
 * Builds the backend requests for sharing records and registers them as commands. Four commands
 * only describe a request and name the type that reads its reply. Creating a share does more: it
 * begins a run on the local store, sends the request through that run's session when there is one,
 * and for a note then syncs the attachment rows.
 */
#include "sharing/commands.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "backend_command/entry.hpp"
#include "local_store/context.hpp"
#include "local_store/user_store.hpp"
#include "note_files/rows.hpp"

namespace sharing {
namespace {

using namespace backend_command;
using Store = command::State<local_store::StoreContext>;

constexpr std::string_view notes_collection = "notes";

// The recipient sees the note's attachments only through its rows; the rows
// follow the note as it stands in the store of the user who shared it.
void bring_attachment_rows_in_step(std::expected<backend_auth::Run, std::string>& run, const std::string& note_id)
{
    // A run that could not begin is reported only here, after the share was made, so share_create
    // still succeeds without the rows.
    if (!run) {
        std::fprintf(stderr, "%s\n",
                     fmt::format("note file rows: reading note {} failed: {}", note_id, run.error()).c_str());
        return;
    }
    // The rows are left alone when the session no longer belongs to the user the run began with.
    if (!run->session.ensure_same_user())
        return;
    note_files::sync_stored_note_file_rows(run->store, run->session, note_id);
}

command::CommandResult share_create(Store context, Backend backend, std::string collection, std::string object_id,
                                    std::string recipient_email)
{
    // The share, and the rows that follow it, are the run's user's.
    auto run = backend_auth::Run::begin(*context, *backend);
    Request request =
        post("/v1/shares", {{"collection", collection}, {"objectId", object_id}, {"recipientEmail", recipient_email}});
    // Without a run the request still goes out, through the backend itself. A failure here or in
    // reading the reply returns at once, before any row is touched.
    auto response = TRY(run ? send(run->session, request) : send(*backend, request));
    auto share = TRY(JsonReply::read(response));
    if (collection == notes_collection)
        bring_attachment_rows_in_step(run, object_id);
    return share;
}

Request shares_list(std::optional<std::string> collection)
{
    return get(append_query_string("/v1/shares", {{"collection", std::move(collection)}}));
}

Request share_role_set(std::string share_id, std::string role)
{
    return patch(fill_path("/v1/shares/{}", {share_id}), {{"role", role}});
}

Request share_remove(std::string share_id) { return remove(fill_path("/v1/shares/{}", {share_id})); }

Request share_respond(std::string share_id, std::string action)
{
    return post(fill_path("/v1/shares/{}/respond", {share_id}), {{"action", action}});
}

}  // namespace

std::vector<command::CommandEntry> commands()
{
    // share_create is entered by its address because it takes the store and backend itself.
    // Argument names stand in the order of each function's parameters.
    return {
        command::entry("share_create", command::Execution::async, &share_create, "collection", "objectId",
                       "recipientEmail"),
        entry<&shares_list, JsonReply>("shares_list", "collection"),
        entry<&share_role_set, JsonReply>("share_role_set", "shareId", "role"),
        entry<&share_remove, NullReply>("share_remove", "shareId"),
        entry<&share_respond, JsonReply>("share_respond", "shareId", "action"),
    };
}

}  // namespace sharing
