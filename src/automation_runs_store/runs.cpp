/*
 * Serves the run list of one automation. list_automation_runs fetches the runs of all automations,
 * stores them through replace_local_automation_runs and only then filters and sorts. If the fetch
 * fails, it reads the stored copy instead, and both sources go through the same filter and order.
 * The command wraps this in a Run, which supplies the store and session together.
 */
#include "automation_runs_store/runs.hpp"

#include "backend_workspace/collections.hpp"
#include "local_store/collection_loader.hpp"
#include "local_store/declared_record_policy.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/object_writer.hpp"
#include "records/collections.hpp"
#include "result/try.hpp"
#include "sync_collection/commands.hpp"

#include <algorithm>
#include <unordered_set>

namespace automation_runs_store {
namespace {

using records::AutomationRun;
using RunPolicy = local_store::DeclaredRecordPolicy<AutomationRun>;
constexpr std::string_view runs_collection = records::collection_name<AutomationRun>;

command::TextResult runs_list(sync_collection::StoreState context, sync_collection::BackendState backend,
                              std::string automation_id)
{
    auto run = TRY(backend_auth::Run::begin(*context, *backend));
    return sync_collection::list_reply(TRY(list_automation_runs(run.store, run.session, automation_id)));
}

}  // namespace

std::expected<void, std::string> replace_local_automation_runs(local_store::UserStore& store,
                                                               const std::vector<AutomationRun>& runs)
{
    // The set views the ids inside runs, which must stay unchanged while it is used. An empty list
    // keeps nothing, so every stored run is purged.
    std::unordered_set<std::string_view> kept;
    for (const auto& run : runs)
        kept.insert(run.id);
    for (const auto& stored : TRY(local_store::load_collection<RunPolicy>(store, runs_collection))) {
        if (!kept.contains(stored.id))
            TRY(local_store::purge_object(store, runs_collection, stored.id));
    }
    // Every given run is written, including those already stored, so changed fields reach the
    // local copy.
    for (const auto& run : runs)
        TRY(local_store::put_object<RunPolicy>(store, runs_collection, run.id, run));
    return {};
}

std::expected<std::vector<AutomationRun>, std::string>
list_automation_runs(local_store::UserStore& store, backend_auth::Session& session, std::string_view automation_id)
{
    std::vector<AutomationRun> runs;
    // A failed fetch is not returned as an error; its text is dropped and the local copy answers.
    // A failure to store fetched runs does end the call.
    if (auto fetched = backend_workspace::fetch_workspace_collection<AutomationRun>(session, runs_collection)) {
        TRY(replace_local_automation_runs(store, *fetched));
        // Moved only after storing, since the replacement still reads the fetched runs.
        runs = std::move(*fetched);
    } else {
        runs = TRY(local_store::load_collection<RunPolicy>(store, runs_collection));
    }
    // Checked after the fetch and the store access, because the user may have changed in the
    // meantime; the runs are then withheld.
    TRY(session.ensure_same_user());
    // Filtering comes after the store step, so the local copy keeps the runs of other automations
    // too.
    std::erase_if(runs, [&](const AutomationRun& run) { return run.automationId != automation_id; });
    // Runs with equal ranAt keep the order they were loaded in.
    std::ranges::stable_sort(runs, [](const AutomationRun& a, const AutomationRun& b) { return a.ranAt > b.ranAt; });
    return runs;
}

std::vector<command::CommandEntry> commands()
{
    return {command::entry("automation_runs_list", command::Execution::async, &runs_list, "automationId")};
}

}  // namespace automation_runs_store
