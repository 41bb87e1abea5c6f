/*
 * Handles the agent terminal's requests: execute, approve, cancel and decline. Execute checks the
 * setting and the grant, handles a change of directory itself, and otherwise lets the decision
 * step refuse the command, run it at once or hold it under a new approval id. Approve or decline
 * later takes the held command out of the shared sessions by that id, and approve checks the user
 * and the grant again before launching. A command's answer is given from the launcher's callback,
 * after its audit record is written.
 */
#include "agent_terminal/requests.hpp"

#include <fmt/format.h>

#include "agent_terminal/chat_results.hpp"
#include "agent_terminal/executor.hpp"
#include "agent_terminal/git_repository.hpp"
#include "agent_terminal/settings.hpp"
#include "clock/now_millis.hpp"
#include "granted_folders/grants.hpp"
#include "local_store/user_store.hpp"
#include "records/events.hpp"
#include "records/shell.hpp"
#include "result/try.hpp"
#include "shell_audit/terminal_audit.hpp"
#include "shell_jail/containment.hpp"
#include "shell_jail/terminal_folders.hpp"
#include "shell_review/terminal_review.hpp"
#include "json/write.hpp"

namespace agent_terminal {
namespace {

using command::Answer;
using command::TextResult;
using shell_audit::ApprovalOutcome;
using shell_review::Severity;
namespace fs = std::filesystem;

constexpr std::string_view tool_name = "agent terminal";

// One request as it arrived, and what it needs of the program; copied into
// the end of a command that runs.
struct Request {
    command::AppHandle app;
    // Shared pointers, because the copy kept in a command's callback is used after the handler has
    // returned; this also keeps the launcher alive until the result is delivered.
    std::shared_ptr<local_store::StoreContext> context;
    std::shared_ptr<AgentSessions> sessions;
    std::shared_ptr<CommandLauncher> launcher;
    std::string stream_id;
    std::string alias;
    std::string command;
    // In milliseconds; zero until execute has found the grant or refuse stamps it. It is stored
    // with a held command, so the audit of a later approval or decline carries the time of the
    // request, not of the user's click.
    std::int64_t at = 0;
};

json::Text reply(const records::AgentCommandOutcome& outcome) { return {json::write_text(outcome)}; }

// `run` is null when no process ran, as for a refusal, a directory change or a decline; the record
// then has no exit code.
void audit(const Request& request, ApprovalOutcome decision, const CommandRunResult* run = nullptr)
{
    shell_audit::TerminalAuditRecord record{.at = request.at,
                                            .streamId = request.stream_id,
                                            .folder = request.alias,
                                            .command = request.command,
                                            .decision = decision};
    if (run) {
        record.exitCode = run->exit_code;
        if (run->timed_out)
            record.timedOut = true;
    }
    shell_audit::write_terminal_audit_record(request.context->data_folder, record);
}

// Takes the request by reference to stamp the time, since a refusal can come before execute has
// set one. The message goes to the chat stream and the audit first and is moved into the reply
// last.
json::Text refuse(Request& request, std::string message)
{
    request.at = clock_time::now_millis();
    post_result(request.app, tool_name, request.stream_id, message);
    audit(request, ApprovalOutcome::rejected);
    return reply(records::RanOutcome{std::move(message), true});
}

// Only for a line that already passed the review: std::get throws std::bad_variant_access when the
// parser returned a refusal instead of commands.
std::vector<shell_syntax::ParsedCommand> parsed(std::string_view command)
{
    auto outcome = shell_syntax::parse_command_line(command);
    return std::move(std::get<std::vector<shell_syntax::ParsedCommand>>(outcome));
}

// Network access is given only to a command the user approved knowing it can
// reach the network.
bool asks_for_network(std::string_view command)
{
    auto commands = parsed(command);
    // One such command is enough, because the whole line is launched with a single network switch.
    return std::any_of(commands.begin(), commands.end(), [](const shell_syntax::ParsedCommand& one) {
        return shell_review::command_severity(one, {}) == Severity::network;
    });
}

// The folder the stream last changed to, when it still lies inside this grant.
fs::path working_folder(const AgentSessions& sessions, std::string_view stream_id, const fs::path& root)
{
    fs::path folder = sessions.working_folder_for(stream_id, root);
    // The session may remember a folder from another grant or an earlier root; the command then
    // starts at this grant's root instead of outside it.
    return shell_jail::is_within_folder(root, folder) ? folder : root;
}

// For commands that need no approval. They get no id, so cancel cannot reach them, and no sink, so
// their output arrives only with the result.
void run_now(const Request& request, const fs::path& root, const fs::path& folder, ApprovalOutcome decision,
             Answer answer)
{
    // The network flag is left at its default of false: no command started this way gets network
    // access, armed or not.
    CommandLaunch launch{root, folder, parsed(request.command)};
    request.launcher->launch({}, std::move(launch), nullptr,
                             [request, decision, answer = std::move(answer)](CommandRunResult run) {
                                 // Uses the default of 180 seconds in the time-out note, which
                                 // equals command_time_limit. A launch with another limit would
                                 // have to pass it here too.
                                 std::string text = render_run_result(run);
                                 post_result(request.app, tool_name, request.stream_id, text);
                                 audit(request, decision, &run);
                                 answer(reply(records::RanOutcome{std::move(text), false}));
                             });
}

// Parks the command for the user and answers with the approval request instead of a result. The
// severity given here sets only the wording shown to the user; approving does not read it back.
json::Text hold(Request& request, const fs::path& folder, Severity severity,
                const std::vector<std::string>& allowed_programs)
{
    // The id comes first, so a failure here is refused before the stream is told of a deferral.
    auto id = new_approval_id();
    if (!id)
        return refuse(request, fmt::format("Zintra could not hold this command for approval: {}", id.error()));
    post_deferral(request.app, tool_name, request.stream_id);
    auto owner = local_store::read_user_id(*request.context);
    if (!owner)
        return refuse(request, fmt::format("Zintra could not hold this command for approval: {}", owner.error()));
    // The owner lets approve notice that another user has signed in. The folder is stored as well,
    // so the command later runs where it was reviewed even if the stream has changed directory
    // since.
    request.sessions->hold_command(
        *id, {std::move(*owner), request.stream_id, request.alias, request.command, folder, request.at});
    auto confinement = command_confinement::confinement_name(request.launcher->confinement().kind);
    return reply(records::ApprovalRequest{
        *id, request.command, request.alias, std::string(shell_review::severity_reason(severity)),
        std::string(shell_review::severity_text(severity)),
        shell_review::programs_to_allow(request.command, allowed_programs), std::string(confinement)});
}

// No process runs: the new folder is only remembered for the stream, and later commands start
// there. The caller has already excluded None.
json::Text change_directory(Request& request, const fs::path& root, const shell_review::DirectoryChange& change)
{
    // A change other than To carries no target and goes back to the root of the grant.
    fs::path folder = root;
    if (const auto* to = std::get_if<shell_review::directory_change::To>(&change)) {
        // A relative target counts from the stream's current folder, not from the root. With the
        // stream in /g/a, the target "b" is looked up from /g/a. On failure the remembered folder
        // stays as it was.
        auto resolved = shell_jail::resolve_terminal_folder(
            root, working_folder(*request.sessions, request.stream_id, root), to->target);
        if (!resolved)
            return refuse(request, fmt::format("Can't change directory: {}.", resolved.error()));
        folder = *resolved;
    }
    request.sessions->set_working_folder(request.stream_id, folder);
    std::string text = fmt::format("Working directory is now {}.", shell_jail::describe_terminal_folder(root, folder));
    post_result(request.app, tool_name, request.stream_id, text);
    audit(request, ApprovalOutcome::ran_read);
    return reply(records::RanOutcome{std::move(text), false});
}

// Runs at once only what stays inside the grant once links are followed, and
// a change only when the kernel confines it; without confinement every
// command that is not read-only waits for the user.
void decide(Request& request, const fs::path& root, bool armed, const std::vector<std::string>& allowed, Answer answer)
{
    fs::path folder = working_folder(*request.sessions, request.stream_id, root);
    shell_review::TerminalReview review = shell_review::review_terminal_command(request.command, allowed);
    // Must come before parsed below, which throws on a line that does not parse.
    if (auto* rejected = std::get_if<shell_review::review::Rejected>(&review))
        return answer(refuse(request, std::move(rejected->message)));
    auto commands = parsed(request.command);
    // Refused outright rather than held, so the user is never asked to approve a command that
    // names the staging folder.
    if (auto staged = shell_jail::first_word_in_staging_folder(root, folder, commands))
        return answer(refuse(request, fmt::format("This command can't be run as written: {}.",
                                                  shell_syntax::refusal_text(shell_syntax::make_path_refusal(
                                                      *staged, "the staging folder for deleted items is not "
                                                               "addressable")))));
    bool stays_inside = !shell_jail::first_word_leaving(root, folder, commands);
    // A reading command needs no arming and no confinement to run at once, so these two checks are
    // all that can still send it to the user.
    if (std::holds_alternative<shell_review::review::ReadsOnly>(review)) {
        // The review judged only the words; a path that leaves the grant, for instance through a
        // link, takes away the ground for running unasked.
        if (!stays_inside)
            return answer(hold(request, folder, Severity::unknown, allowed));
        // A repository whose own config names a program would run it for a reading git.
        if (git_may_run_configured_program(root, folder, commands))
            return answer(hold(request, folder, Severity::interpreter, allowed));
        return run_now(request, root, folder, ApprovalOutcome::ran_read, std::move(answer));
    }
    const auto& approval = std::get<shell_review::review::NeedsApproval>(review);
    // Arming covers these two kinds alone. A network command is held even when armed, because
    // access is granted only through approve.
    bool armed_kind = approval.severity == Severity::write || approval.severity == Severity::interpreter;
    bool confined = request.launcher->confinement().kind != command_confinement::ConfinementKind::none;
    // All five conditions must hold. An armed write inside the grant runs at once, but the same
    // write is held if the launcher has no confinement or one path leads outside.
    if (armed && armed_kind && confined && !approval.leaves_folder && stays_inside)
        return run_now(request, root, folder, ApprovalOutcome::ran_armed, std::move(answer));
    answer(hold(request, folder, approval.severity, allowed));
}

// An error from opening the store and one from the grant lookup come back the same way; approve
// treats both as a folder that is no longer granted.
std::expected<fs::path, std::string> resolve_root(const local_store::StoreContext& context, std::string_view alias)
{
    auto store = TRY(local_store::UserStore::open(context));
    return granted_folders::resolve_granted_root(store, alias, granted_folders::protected_places(context));
}

// Passes what an approved command prints to the page while it runs.
RunningCommand::OutputSink stream_to_page(const command::AppHandle& app, const std::string& id)
{
    // Without an event channel there is no sink, and the output is still delivered with the
    // result.
    if (!app.events)
        return nullptr;
    // The channel and id are captured by value because the sink is called after approve has
    // returned. The id in each event tells the page which approval the text belongs to.
    return [events = app.events, id](std::string_view text) {
        records::AgentCommandOutputEvent event{id, std::string(text)};
        events->emit(std::string(records::event_names::agent_command_output), json::Text{json::write_text(event)});
    };
}

}  // namespace

// The checks run from general to specific, and the first that fails answers with a refusal the
// assistant can read, not with an error.
void agent_terminal_execute(Answer answer, const command::AppHandle& app,
                            command::State<local_store::StoreContext> context, command::State<AgentSessions> sessions,
                            command::State<CommandLauncher> launcher, std::string stream_id, std::string folder,
                            std::string command, bool armed)
{
    // The string parameters are moved from here on, so the code below must read them through
    // `request`.
    Request request{app,
                    context.object,
                    sessions.object,
                    launcher.object,
                    std::move(stream_id),
                    std::move(folder),
                    std::move(command)};
    // A store that cannot be opened reads as the default settings: turned off.
    auto store = local_store::UserStore::open(*context);
    AgentTerminalConfig config = store ? load_agent_terminal_config(*store) : AgentTerminalConfig{};
    // The test of `store` is needed besides the setting: the code below dereferences it.
    if (!store || !config.enabled)
        return answer(refuse(request, "The agent terminal is turned off. Tell the user they can turn it on in "
                                      "Settings → Agent terminal, and do not try to run anything until they do."));
    auto root =
        granted_folders::resolve_granted_root(*store, request.alias, granted_folders::protected_places(*context));
    if (!root)
        return answer(refuse(request, fmt::format("There is no granted folder named '{}'. Ask the user to grant it "
                                                  "in File access, then try again — do not guess a path.",
                                                  request.alias)));
    request.at = clock_time::now_millis();
    // Looked at before the review, because a directory change run in a shell of its own would be
    // lost when that shell ends.
    auto change = shell_review::directory_change_target(request.command);
    if (!std::holds_alternative<shell_review::directory_change::None>(change))
        return answer(change_directory(request, *root, change));
    decide(request, *root, armed, config.allowedPrograms, std::move(answer));
}

// The id may name a file change or a held command; file changes are tried first. Failures are
// returned as errors to the page, not posted as refusals.
void agent_terminal_approve(Answer answer, const command::AppHandle& app,
                            command::State<local_store::StoreContext> context, command::State<AgentSessions> sessions,
                            command::State<agent_files::PendingFileChanges> file_changes,
                            command::State<CommandLauncher> launcher, std::string id)
{
    if (auto change = file_changes->take(id)) {
        auto output = agent_files::approve_file_change(*context, *change);
        if (!output)
            return answer(std::unexpected(std::move(output.error())));
        return answer(json::Text{json::write_text(records::TerminalRunOutput{std::move(*output), std::nullopt})});
    }
    // The command is taken out before the checks below and is not put back when one fails, so the
    // assistant has to ask again.
    auto held = sessions->take_held_command(id);
    if (!held)
        return answer(std::unexpected("This command is no longer waiting to run."));
    // Failing to read the user counts as a different user, so a command held for one person cannot
    // run under another's session.
    if (auto signed_in = local_store::read_user_id(*context); !signed_in || *signed_in != held->owner)
        return answer(std::unexpected(std::string(local_store::user_changed_text)));
    // The grant is looked up again by its name, since it may have been withdrawn or changed while
    // the command waited.
    auto root = resolve_root(*context, held->folder);
    if (!root)
        return answer(std::unexpected("That folder is no longer granted."));
    // The held folder is used only if it still lies in the grant as it is now; otherwise the
    // command starts at the root.
    fs::path folder = shell_jail::is_within_folder(*root, held->working_folder) ? held->working_folder : *root;
    // Approval posts nothing to the chat stream: the page hands the output on.
    Request request{command::AppHandle{}, context.object, sessions.object, launcher.object,
                    held->stream_id,      held->folder,   held->command,   held->at};
    // Network access is worked out again from the command itself; the held entry carries no flag
    // for it. A line with one network command gets access for the whole line.
    CommandLaunch launch{*root, folder, parsed(held->command), asks_for_network(held->command)};
    // Launched under the approval id, which is what lets cancel find it while it runs.
    launcher->launch(
        id, std::move(launch), stream_to_page(app, id), [request, answer = std::move(answer)](CommandRunResult run) {
            audit(request, ApprovalOutcome::approved, &run);
            answer(json::Text{json::write_text(records::TerminalRunOutput{render_run_result(run), run.exit_code})});
        });
}

// Returns true when a running command was told to stop, false when the id is unknown or its
// command has ended. The stopped command's output still comes through the pending answer of
// approve.
command::CommandResult agent_terminal_cancel(command::State<CommandLauncher> launcher, std::string id)
{
    return json::Value(launcher->cancel(id));
}

// An id that matches nothing is not an error: the answer is the same "null", so declining twice
// does no harm.
TextResult agent_terminal_decline(command::State<local_store::StoreContext> context,
                                  command::State<AgentSessions> sessions,
                                  command::State<agent_files::PendingFileChanges> file_changes, std::string id)
{
    if (auto change = file_changes->take(id)) {
        agent_files::decline_file_change(*context, *change);
    } else if (auto held = sessions->take_held_command(id)) {
        // The launcher is null because this request only feeds the audit, which does not use it.
        // No command may be launched from it.
        Request request{command::AppHandle{}, context.object, sessions.object, nullptr,
                        held->stream_id,      held->folder,   held->command,   held->at};
        audit(request, ApprovalOutcome::declined);
    }
    return json::Text{"null"};
}

}  // namespace agent_terminal
