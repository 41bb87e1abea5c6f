/*
 * Turns one file request of the assistant into a JSON reply, a chat post and an audit record. The
 * three commands pack their arguments into a Request, and check_file_tool_access gives the
 * folder's path or a refusal already posted and audited. A read then finishes through ran; a write
 * or an edit goes through change_file, which plans it, and run_or_hold, which applies the plan or
 * stores the request in PendingFileChanges. Failures after the access check also end in refuse, so
 * a caller that gets a reply from it must only return it.
 */
#include "agent_files/requests.hpp"

#include <fmt/format.h>

#include "agent_terminal/chat_results.hpp"
#include "agent_terminal/sessions.hpp"
#include "agent_terminal/settings.hpp"
#include "clock/now_millis.hpp"
#include "local_store/user_store.hpp"
#include "records/shell.hpp"
#include "json/write.hpp"

namespace agent_files {
namespace {

namespace fs = std::filesystem;
using command::TextResult;

constexpr std::string_view tool_name = "agent files";

// One request as it arrived, and what it needs of the program.
struct Request {
    // Both references belong to the caller, so a Request must not outlive the command call that
    // built it; the strings are its own.
    const command::AppHandle& app;
    const local_store::StoreContext& context;
    std::string stream_id;
    std::string folder;
    std::string path;
    FileOperation operation;
};

json::Text reply(const records::AgentCommandOutcome& outcome) { return {json::write_text(outcome)}; }

void audit(const Request& request, ApprovalOutcome decision, std::optional<std::string> detail = std::nullopt)
{
    // Stamped with the moment the request settles here, unlike a held change, whose record keeps
    // the time it was held.
    write_file_audit_record(request.context.data_folder,
                            {clock_time::now_millis(), request.stream_id, request.folder, request.operation,
                             request.path, decision, std::move(detail)});
}

// Told to the assistant first, then audited.
json::Text refuse(const Request& request, std::string message)
{
    // The message is used three times, so it is copied for the post and the record and moved only
    // into the reply.
    agent_terminal::post_result(request.app, tool_name, request.stream_id, message);
    audit(request, ApprovalOutcome::rejected, message);
    // The flag is true for a refusal and false in ran; it is how the two replies differ besides
    // their text.
    return reply(records::RanOutcome{std::move(message), true});
}

// Audited first, then told to the assistant.
json::Text ran(const Request& request, std::string text, ApprovalOutcome decision,
               std::optional<std::string> detail = std::nullopt)
{
    audit(request, decision, std::move(detail));
    agent_terminal::post_result(request.app, tool_name, request.stream_id, text);
    return reply(records::RanOutcome{std::move(text), false});
}

// The granted folder's canonical path, or the refusal already given.
std::expected<fs::path, json::Text> check_file_tool_access(const Request& request)
{
    // A store that cannot be opened reads as the default settings: turned off.
    auto store = local_store::UserStore::open(request.context);
    // The setting is loaded again for each request, so turning the tools off takes effect at the
    // next one.
    if (!store || !agent_terminal::load_agent_terminal_config(*store).enabled)
        return std::unexpected(refuse(request, "File access for the assistant is turned off. Tell the user they can "
                                               "turn it on in Settings → Agent terminal, and do not try again until "
                                               "they do."));
    auto root = resolve_agent_files_root(request.context, request.folder);
    if (!root)
        return std::unexpected(refuse(request, fmt::format("There is no granted folder named '{}'. Ask the user to "
                                                           "grant it in File access, then try again — do not guess "
                                                           "a path.",
                                                           request.folder)));
    return std::move(*root);
}

// Ends a planned change in one of two ways. Armed, the plan is applied now and the reply is its
// output; otherwise the request is kept under a new id and the reply asks for approval. Only the
// request is held, not the plan, because approval makes a new plan.
json::Text run_or_hold(const Request& request, PendingFileChanges& pending, std::string_view reason,
                       const fs::path& root, const FileChangePlan& plan, FileChangeRequest change, bool armed)
{
    if (armed) {
        auto output = apply_file_change(root, plan);
        if (!output)
            return refuse(request, std::move(output).error());
        return ran(request, std::move(*output), ApprovalOutcome::ran_armed, plan.command);
    }
    // The id is made before the deferral is posted, so that a failure here can still be answered
    // as an ordinary refusal.
    auto id = agent_terminal::new_approval_id();
    if (!id)
        return refuse(request, fmt::format("Zintra could not hold this change for approval: {}", id.error()));
    agent_terminal::post_deferral(request.app, tool_name, request.stream_id);
    // Kept with the change so that approve_file_change can compare it with the user signed in at
    // that time.
    auto owner = local_store::read_user_id(request.context);
    if (!owner)
        return refuse(request, fmt::format("Zintra could not hold this change for approval: {}", owner.error()));
    // Held before the reply gives out the id, so that an answer to the approval finds the change.
    // The fields of the request are copied, as the reply below still reads the folder.
    pending.hold(*id, {std::move(*owner), request.stream_id, request.folder, request.path, plan.command,
                       std::move(change), clock_time::now_millis(), request.operation});
    return reply(records::ApprovalRequest{*id, plan.command, request.folder, std::string(reason), "write", {}});
}

TextResult change_file(Request request, PendingFileChanges& pending, std::string_view reason, FileChangeRequest change,
                       bool armed)
{
    auto root = check_file_tool_access(request);
    if (!root)
        return std::move(root).error();
    // Planned even when the change will only be held: one that cannot be planned is refused at
    // once instead of being put to the user, and the plan supplies the command text the user is
    // shown.
    auto plan = plan_file_change(*root, request.path, change);
    if (!plan)
        return refuse(request, std::move(plan).error());
    // The change is moved only now, after planning has read it; when armed, run_or_hold works from
    // the plan alone.
    return run_or_hold(request, pending, reason, *root, *plan, std::move(change), armed);
}

}  // namespace

// A read is never held, armed or not.
TextResult agent_files_read(const command::AppHandle& app, command::State<local_store::StoreContext> context,
                            std::string stream_id, std::string folder, std::string path,
                            std::optional<std::uint32_t> offset, std::optional<std::uint32_t> limit, bool /*armed*/)
{
    Request request{app, *context, std::move(stream_id), std::move(folder), std::move(path), FileOperation::file_read};
    auto root = check_file_tool_access(request);
    if (!root)
        return std::move(root).error();
    auto text = read_agent_file(*root, request.path, offset, limit);
    if (!text)
        return refuse(request, std::move(text).error());
    // No detail is passed, so the audit record of a read names the path but has no further text.
    return ran(request, std::move(*text), ApprovalOutcome::ran_read);
}

TextResult agent_files_write(const command::AppHandle& app, command::State<local_store::StoreContext> context,
                             command::State<PendingFileChanges> pending, std::string stream_id, std::string folder,
                             std::string path, std::string content, bool armed)
{
    return change_file(
        {app, *context, std::move(stream_id), std::move(folder), std::move(path), FileOperation::file_write}, *pending,
        "creates a file in the folder you granted", WriteRequest{std::move(content)}, armed);
}

// Without replace_all the edit is planned as if it were false.
TextResult agent_files_edit(const command::AppHandle& app, command::State<local_store::StoreContext> context,
                            command::State<PendingFileChanges> pending, std::string stream_id, std::string folder,
                            std::string path, std::string old_text, std::string new_text,
                            std::optional<bool> replace_all, bool armed)
{
    return change_file(
        {app, *context, std::move(stream_id), std::move(folder), std::move(path), FileOperation::file_edit}, *pending,
        "changes a file in the folder you granted",
        EditRequest{std::move(old_text), std::move(new_text), replace_all.value_or(false)}, armed);
}

}  // namespace agent_files
