#include "finance_store/commands.hpp"

#include "backend_auth/backend.hpp"
#include "finance_store/finance.hpp"
#include "finance_store/merge.hpp"
#include "local_store/context.hpp"
#include "local_store/user_store.hpp"
#include "records/list_ops.hpp"
#include "result/try.hpp"
#include "json/write.hpp"

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace finance_store {
namespace {

using records::FinanceData;
using StoreState = command::State<local_store::StoreContext>;
using BackendState = command::State<backend_auth::Backend>;

// A budget has no id: its name is its key.
struct BudgetName {
    const std::string& operator()(const records::Budget& budget) const { return budget.name; }
};

template <auto List>
using Element = typename std::remove_cvref_t<decltype(std::declval<FinanceData&>().*List)>::value_type;

// Opens the signed-in user's store for one command and runs the flow on it,
// holding the document's lock throughout, so that a concurrent command's load
// waits for this one's save.
template <class Flow>
auto locked_run(const StoreState& context, const BackendState& backend, Flow&& flow)
    -> decltype(flow(std::declval<const Services&>()))
{
    auto run = TRY(backend_auth::Run::begin(*context, *backend));
    auto lock = run.store.lock_sync(collection);
    return flow(sync_collection::services_of(run));
}

// Runs `write` on the document under its lock and answers whether the document reached the server.
template <class Write>
command::CommandResult save_document(const StoreState& store, const BackendState& backend, Write&& write)
{
    return locked_run(store, backend, [&](const Services& run) -> command::CommandResult {
        TRY(write(run));
        return sync_collection::save_reply(TRY(sync_collection::unpushed_ids(run.store, collection)), root_id);
    });
}

template <class Edit>
command::CommandResult edit_document(const StoreState& store, const BackendState& backend, Edit&& edit)
{
    return save_document(store, backend, [&](const Services& run) -> Status {
        // The edit applies to this device's copy; the sync merges it with the server's.
        auto document = TRY(read_local_finance(run.store));
        edit(document);
        return save_finance(run, document);
    });
}

// With `base`, the page's copy of the record before its change: only the
// fields it changed apply, onto the stored record, so that a stale page copy
// never takes back another window's or device's change to another field.
// Without it (or for a record whose key changed), `record` replaces the whole.
template <auto List, class KeyOf = records::IdOf>
command::CommandResult save_record(StoreState store, BackendState backend, Element<List> record,
                                   std::optional<Element<List>> base)
{
    return edit_document(store, backend, [&](FinanceData& document) {
        FinanceData ours = document;
        const bool same_key = base && KeyOf{}(*base) == KeyOf{}(record);
        records::replace_first_or_append(ours.*List, std::move(record), KeyOf{});
        if (!same_key) {
            document = std::move(ours);
            return;
        }
        FinanceData before = document;
        records::replace_first_or_append(before.*List, std::move(*base), KeyOf{});
        document = merge_finance(before, ours, document);
    });
}

template <auto List, class KeyOf = records::IdOf>
command::CommandResult delete_records(StoreState store, BackendState backend, std::string key)
{
    return edit_document(store, backend,
                         [&](FinanceData& document) { records::remove_by_key(document.*List, key, KeyOf{}); });
}

// With `base`, the page's copy before its change: only what it changed since
// applies, onto the stored document, so a stale page copy never takes back
// another window's or device's edit. Without it, `data` replaces the whole.
command::CommandResult finance_replace(StoreState store, BackendState backend, FinanceData data,
                                       std::optional<FinanceData> base)
{
    if (base)
        return edit_document(store, backend,
                             [&](FinanceData& document) { document = merge_finance(*base, data, document); });
    return save_document(store, backend, [&](const Services& run) { return save_finance(run, data); });
}

command::TextResult finance_load(StoreState store, BackendState backend)
{
    auto loaded = TRY(locked_run(store, backend, [](const Services& run) { return load_finance(run); }));
    return json::Text{json::write_text(loaded)};
}

}  // namespace

std::vector<command::CommandEntry> commands()
{
    using command::entry;
    using command::Execution;
    return {
        entry("finance_load", Execution::async, &finance_load),
        entry("finance_replace", Execution::async, &finance_replace, "data", "base"),
        entry("finance_account_save", Execution::async, &save_record<&FinanceData::accounts>, "account", "base"),
        entry("finance_account_delete", Execution::async, &delete_records<&FinanceData::accounts>, "id"),
        entry("finance_transaction_save", Execution::async, &save_record<&FinanceData::transactions>, "transaction",
              "base"),
        entry("finance_transaction_delete", Execution::async, &delete_records<&FinanceData::transactions>, "id"),
        entry("finance_goal_save", Execution::async, &save_record<&FinanceData::goals>, "goal", "base"),
        entry("finance_goal_delete", Execution::async, &delete_records<&FinanceData::goals>, "id"),
        entry("finance_budget_save", Execution::async, &save_record<&FinanceData::budgets, BudgetName>, "budget",
              "base"),
        entry("finance_budget_delete", Execution::async, &delete_records<&FinanceData::budgets, BudgetName>, "name"),
        entry("finance_snapshot_save", Execution::async, &save_record<&FinanceData::snapshots>, "snapshot", "base"),
        entry("finance_snapshot_delete", Execution::async, &delete_records<&FinanceData::snapshots>, "id"),
    };
}

}  // namespace finance_store
