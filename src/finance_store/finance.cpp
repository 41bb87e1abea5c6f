#include "finance_store/finance.hpp"

#include "backend_workspace/collections.hpp"
#include "local_store/collection_loader.hpp"
#include "local_store/declared_record_policy.hpp"
#include "local_store/guarded_write.hpp"
#include "local_store/meta.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/user_store.hpp"
#include "result/try.hpp"
#include "json/write.hpp"

namespace finance_store {
namespace {

using records::FinanceData;
using FinancePolicy = local_store::DeclaredRecordPolicy<FinanceData>;

std::expected<local_store::ExpectedRow, std::string> root_version(local_store::UserStore& store)
{
    return local_store::read_row_version(store, collection, root_id);
}

// Stores the server's copy, clean, while the root row is still the version
// read before it was fetched. False when a local write got there first.
std::expected<bool, std::string> store_fetched(const Services& run, const FinanceData& fetched,
                                               const local_store::ExpectedRow& seen)
{
    TRY(run.store.ensure_same_user());
    auto applied =
        TRY(local_store::store_pulled_object(run.store, collection, root_id, json::to_value(fetched), 0, seen));
    return applied.written;
}

// Sends the document that the root row held at version `seen` and clears
// the row's dirty mark, unless the row changed while the request was out.
Status push_as_of(const Services& run, const FinanceData& document, const local_store::ExpectedRow& seen)
{
    if (TRY(root_version(run.store)) != seen)
        return {};
    TRY(run.store.ensure_same_user());  // never onto another user's account
    TRY(push_finance(run, document));
    TRY(run.store.ensure_same_user());
    TRY(local_store::mark_clean_if_unchanged(run.store, collection, root_id, 0, seen));
    return {};
}

// Keeps the local document where the import will not overwrite it. Written
// clean and without outbox rows: the copy never leaves this device.
Status set_local_aside(local_store::UserStore& store, const FinanceData& local)
{
    auto existing = TRY(local_store::read_row_version(store, set_aside_collection, set_aside_id));
    TRY(local_store::purge_if_unchanged(store, set_aside_collection, set_aside_id, existing));
    auto applied =
        TRY(local_store::store_pulled_object(store, set_aside_collection, set_aside_id, json::to_value(local), 0, {}));
    if (!applied.written)
        return std::unexpected(std::string("The finance document set aside before the import changed meanwhile"));
    return {};
}

Status mark_imported(local_store::UserStore& store)
{
    return local_store::set_sync_meta(store.connection(), import_marker, "1");
}

}  // namespace

bool finance_is_empty(const FinanceData& document)
{
    const auto& settings = document.settings;
    const FinanceData defaults;
    return document.accounts.empty() && document.transactions.empty() && document.subscriptions.empty() &&
           document.bills.empty() && document.entries.empty() && document.goals.empty() && document.budgets.empty() &&
           document.snapshots.empty() && settings.balanceCheckpoints.empty() && settings.hiddenCategories.empty() &&
           settings.startingBalanceDate.empty() && settings.startingBalance == defaults.settings.startingBalance &&
           settings.reservePercent == defaults.settings.reservePercent;
}

Document read_local_finance(local_store::UserStore& store)
{
    auto stored = TRY(local_store::load_collection<FinancePolicy>(store, collection));
    if (stored.empty())
        return FinanceData{};
    return std::move(stored.back());
}

Document fetch_finance(const Services& run)
{
    auto response = TRY(backend_workspace::fetch_collection_response(run.backend, collection));
    auto body = response.complete_body();
    if (!body)
        return std::unexpected(std::string("error decoding response body"));
    return json::read_text<FinanceData>(*body);
}

Status push_finance(const Services& run, const FinanceData& document)
{
    return backend_workspace::put_workspace_object(run.backend, collection, root_id, document);
}

Status import_finance_once(const Services& run)
{
    auto& store = run.store;
    if (TRY(local_store::has_sync_meta_key(store, import_marker)))
        return {};
    auto seen = TRY(root_version(store));
    auto remote = TRY(fetch_finance(run));
    auto local = TRY(read_local_finance(store));
    if (finance_is_empty(local) || !finance_is_empty(remote)) {
        if (!finance_is_empty(local) && local != remote)
            TRY(set_local_aside(store, local));
        if (!TRY(store_fetched(run, remote, seen)))
            return std::unexpected(std::string("The finance document changed during the import"));
    } else {
        TRY(push_as_of(run, local, seen));
    }
    return mark_imported(store);
}

Document load_finance(const Services& run)
{
    auto& store = run.store;
    (void)import_finance_once(run);  // tried again by the next load
    auto seen = TRY(root_version(store));
    if (seen && seen->dirty) {
        // An edit the server has not taken yet goes out first; the server's
        // copy never replaces it. A stored row that cannot be read has
        // nothing to send and gives way to the server's copy.
        if (auto local = local_store::get_object<FinancePolicy>(store, collection, root_id); local && *local) {
            (void)push_as_of(run, **local, seen);  // stays marked when the server is away
            return std::move(**local);
        }
    }
    auto fetched = fetch_finance(run);
    if (!fetched)
        return read_local_finance(store);
    if (!TRY(store_fetched(run, *fetched, seen)))
        return read_local_finance(store);
    return fetched;
}

Status save_finance(const Services& run, const FinanceData& document)
{
    auto& store = run.store;
    TRY(local_store::put_object<FinancePolicy>(store, collection, root_id, document,
                                               local_store::PushQueue::mark_dirty));
    auto saved = TRY(root_version(store));
    (void)import_finance_once(run);
    // Sent only while the row still holds this document: an import that took
    // the server's copy has set this one aside rather than send it over the
    // server's data.
    (void)push_as_of(run, document, saved);
    return {};
}

}  // namespace finance_store
