/*
 * Offers the shell manifests as commands: a plan is prepared and held, then discarded or run, and
 * a finished run can be listed and undone. Each command opens the user's store first and takes the
 * owner from it, so plans and log entries are tied to whoever is signed in at that moment. Between
 * preparing and running, the steps wait in ShellManifests and the caller holds only an id. Running
 * appends a record with its journal to the audit log, and undoing reads that record back and
 * appends a line of its own. TRY leaves a command early with the error, so the order of the steps
 * decides what has already happened by then.
 */
#include "shell_manifests/commands.hpp"

#include <fmt/format.h>

#include "clock/now_millis.hpp"
#include "granted_folders/grants.hpp"
#include "local_store/context.hpp"
#include "local_store/user_store.hpp"
#include "random_id/uuid.hpp"
#include "result/try.hpp"
#include "shell_audit/journal.hpp"
#include "shell_manifests/audit_log.hpp"
#include "shell_manifests/manifest_run.hpp"
#include "shell_manifests/preparation.hpp"
#include "shell_manifests/registry.hpp"
#include "shell_manifests/run_undo.hpp"
#include "json/write.hpp"

namespace shell_manifests {
namespace {

using command::State;
using command::TextResult;
using local_store::StoreContext;
namespace fs = std::filesystem;

std::expected<fs::path, std::string> granted_root(local_store::UserStore& store, std::string_view alias)
{
    // Prepare, run and undo each resolve the alias anew, so a grant that was withdrawn or has
    // become protected is noticed at that point.
    return granted_folders::resolve_granted_root(store, alias, granted_folders::protected_places(store.context()));
}

TextResult shell_manifest_prepare(State<ShellManifests> manifests, State<StoreContext> context, std::string alias,
                                  std::vector<std::string> commands)
{
    auto store = TRY(local_store::UserStore::open(*context));
    fs::path root = TRY(granted_root(store, alias));
    auto steps = prepare_manifest_steps(root, commands);
    if (!steps)
        return std::unexpected(shell_syntax::refusal_text(steps.error()));
    // Asked before the steps are moved into the reply below.
    bool writes = steps_write(*steps, root);
    std::string id = TRY(random_id::new_uuid());
    // Holds a copy of the steps, since the reply takes the originals; what is shown and what will
    // run are therefore the same.
    manifests->insert(id, {alias, *steps, run_owner(store.user_id())});
    return json::Text{json::write_text(records::PreparedManifest{id, alias, std::move(*steps), writes})};
}

TextResult shell_manifest_discard(State<ShellManifests> manifests, State<StoreContext> context, std::string manifestId)
{
    auto store = TRY(local_store::UserStore::open(*context));
    // The answer is "null" whether or not a plan with this id was held for the owner.
    manifests->discard(manifestId, run_owner(store.user_id()));
    return json::Text{"null"};
}

// Takes the outcome by const reference and copies from it, because shell_manifest_run still needs
// it for its reply.
records::RunRecord run_record(std::string id, const HeldManifest& manifest, const RunOutcome& outcome,
                              std::string owner)
{
    std::optional<std::string> deviation;
    if (outcome.deviation)
        deviation = outcome.deviation->command + "\n" + outcome.deviation->reason;
    return {std::move(id),
            clock_time::now_millis(),
            manifest.alias,
            outcome.steps,
            outcome.deviation ? "halted" : "completed",
            std::move(deviation),
            outcome.journal,
            std::move(owner)};
}

TextResult shell_manifest_run(State<ShellManifests> manifests, State<StoreContext> context, std::string manifestId)
{
    auto store = TRY(local_store::UserStore::open(*context));
    // Only the id comes from the caller; the steps and the alias are the held ones.
    auto manifest = manifests->take(manifestId, run_owner(store.user_id()));
    if (!manifest)
        return std::unexpected("that plan is no longer waiting for an answer");
    // The alias may have lost its grant since the plan was made; failing here happens before any
    // step runs.
    fs::path root = TRY(granted_root(store, manifest->alias));
    RunOutcome outcome = run_confined_manifest_steps(root, manifest->steps);
    std::string run_id = TRY(random_id::new_uuid());
    // Not wrapped in TRY: the steps have already run, so a failed append must not hide their
    // result. Its error travels in the last field of the reply.
    auto appended = shell_audit::append_shell_audit_event(
        context->data_folder, run_record(run_id, *manifest, outcome, run_owner(store.user_id())));
    records::ShellRunResult result{run_id,
                                   !outcome.deviation,
                                   std::move(outcome.steps),
                                   std::move(outcome.deviation),
                                   !outcome.journal.entries.empty(),
                                   appended ? std::nullopt : std::optional(appended.error())};
    return json::Text{json::write_text(result)};
}

TextResult shell_run_undo(State<StoreContext> context, std::string runId)
{
    // Held until the function returns, so the lookup, the undo and the appended line form one
    // turn. Without it two calls could both find the run not yet undone and reverse it twice.
    std::lock_guard turn(undo_turn());
    auto store = TRY(local_store::UserStore::open(*context));
    std::string owner = run_owner(store.user_id());
    records::RunRecord run = TRY(find_run_to_undo(context->data_folder, runId, owner));
    fs::path root = TRY(granted_root(store, run.alias));
    // The alias may by now stand for another folder than the one the journal's entries lie in, so
    // this has to be tested before anything is touched.
    if (!journal_lies_within(root, run.journal.entries))
        return std::unexpected(fmt::format("`{}` is no longer the folder this run changed", run.alias));
    records::UndoneRecord undone{runId, 0, undo_journal(root, run.journal.entries), std::move(owner)};
    // Set after the line above, where undo_journal does its work, so the time recorded is that of
    // the finished undo; the 0 only fills the field until then.
    undone.at = clock_time::now_millis();
    // Appended even when there were failures, so a partly failed undo also counts as done and
    // find_run_to_undo refuses it from then on.
    TRY(shell_audit::append_shell_audit_event(context->data_folder, undone));
    return json::Text{json::write_text(undone.failures)};
}

TextResult shell_audit_list(State<StoreContext> context)
{
    auto store = TRY(local_store::UserStore::open(*context));
    std::string owner = run_owner(store.user_id());
    return json::Text{json::write_text(TRY(read_shell_audit_events(context->data_folder, owner)))};
}

}  // namespace

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    // The names cover the parameters after the State ones, in their order: prepare has "alias" and
    // "commands", the listing has none.
    return {
        command::entry("shell_manifest_prepare", Execution::async, &shell_manifest_prepare, "alias", "commands"),
        command::entry("shell_manifest_discard", Execution::async, &shell_manifest_discard, "manifestId"),
        command::entry("shell_manifest_run", Execution::async, &shell_manifest_run, "manifestId"),
        command::entry("shell_run_undo", Execution::async, &shell_run_undo, "runId"),
        command::entry("shell_audit_list", Execution::async, &shell_audit_list),
    };
}

}  // namespace shell_manifests
