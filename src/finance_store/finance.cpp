#include "finance_store/finance.hpp"

#include "backend_workspace/collections.hpp"
#include "backend_workspace/conditional_put.hpp"
#include "backend_workspace/status_errors.hpp"
#include "finance_store/merge.hpp"
#include "local_store/collection_loader.hpp"
#include "local_store/declared_record_policy.hpp"
#include "local_store/guarded_write.hpp"
#include "local_store/meta.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/user_store.hpp"
#include "result/try.hpp"
#include "json/write.hpp"

#include <optional>

namespace finance_store {
namespace {

using records::FinanceData;
using FinancePolicy = local_store::DeclaredRecordPolicy<FinanceData>;

// A local edit landing during every one of these syncs leaves the rest to the next one.
constexpr int max_sync_attempts = 3;
// Pushes in one sync that the server may answer with a newer copy of its own.
constexpr int max_pushes = 4;

std::expected<local_store::ExpectedRow, std::string> root_version(local_store::UserStore& store)
{
    return local_store::read_row_version(store, collection, root_id);
}

std::expected<std::optional<FinanceData>, std::string>
read_device_copy(local_store::UserStore& store, std::string_view copy_collection, std::string_view id)
{
    return local_store::get_object<FinancePolicy>(store, copy_collection, id);
}

// What this device and the server last had in common. Without a kept base,
// a clean local copy that has been synced before is the server's last copy;
// otherwise nothing is common and the merge keeps both sides' data.
Document read_base(local_store::UserStore& store, const local_store::ExpectedRow& seen, const FinanceData& local)
{
    if (auto kept = TRY(read_device_copy(store, base_collection, root_id)))
        return std::move(*kept);
    if (seen && !seen->dirty && TRY(local_store::has_sync_meta_key(store, import_marker)))
        return local;
    return FinanceData{};
}

// Writes the merged document while the root row is still the version read
// before the sync: clean once the server holds it, else still to be pushed.
// False when a local edit got there first.
std::expected<bool, std::string> store_merged(const Services& run, const FinanceData& merged, bool on_server,
                                              const local_store::ExpectedRow& seen)
{
    TRY(run.store.ensure_same_user());
    if (on_server) {
        auto applied =
            TRY(local_store::store_pulled_object(run.store, collection, root_id, json::to_value(merged), 0, seen));
        return applied.written;
    }
    auto text = TRY(FinancePolicy::serialize(merged));
    auto applied = TRY(local_store::put_object_text_if_unchanged(run.store, collection, root_id, text, std::nullopt,
                                                                 local_store::PushQueue::mark_dirty, seen));
    return applied.written;
}

// The server's copy with what this device changed since `base` merged in,
// pushed until the server takes it; `remote` ends as the server's last copy
// known. The push fails when the server's copy keeps moving.
std::expected<FinanceData, std::string> merge_and_push(const Services& run, const FinanceData& base,
                                                       const FinanceData& local, ServerCopy& remote, Status& pushed)
{
    for (int push = 0; push < max_pushes; ++push) {
        auto merged = merge_finance(base, local, remote.document);
        if (merged == remote.document) {
            pushed = {};
            return merged;
        }
        TRY(run.store.ensure_same_user());  // never onto another user's account
        auto outcome = push_finance(run, merged, remote.stamp);
        if (!outcome || !*outcome) {
            pushed = outcome ? Status{} : std::unexpected(outcome.error());
            return merged;
        }
        remote = std::move(**outcome);
    }
    pushed = std::unexpected(std::string("The finance document kept changing on the server during the sync"));
    return merge_finance(base, local, remote.document);
}

// One fetch, merge, push and store. False when the root row changed meanwhile.
std::expected<bool, std::string> sync_once(const Services& run, Status& pushed)
{
    auto& store = run.store;
    auto seen = TRY(root_version(store));
    auto local = TRY(read_local_finance(store));
    auto base = TRY(read_base(store, seen, local));
    auto set_aside_row = TRY(local_store::read_row_version(store, set_aside_collection, set_aside_id));
    auto set_aside = TRY(read_device_copy(store, set_aside_collection, set_aside_id));
    if (set_aside)
        local = merge_finance(FinanceData{}, local, *set_aside);

    auto remote = TRY(fetch_finance(run));
    auto merged = TRY(merge_and_push(run, base, local, remote, pushed));
    if (!TRY(store_merged(run, merged, pushed.has_value(), seen)))
        return false;
    TRY(run.store.ensure_same_user());
    TRY(local_store::put_device_local_object<FinancePolicy>(store, base_collection, root_id,
                                                            pushed ? merged : remote.document));
    if (set_aside)
        TRY(local_store::purge_if_unchanged(store, set_aside_collection, set_aside_id, set_aside_row));
    TRY(local_store::set_sync_meta(store.connection(), import_marker, "1"));
    return true;
}

}  // namespace

Document read_local_finance(local_store::UserStore& store)
{
    auto stored = TRY(local_store::load_collection<FinancePolicy>(store, collection));
    if (stored.empty())
        return FinanceData{};
    return std::move(stored.back());
}

std::expected<ServerCopy, std::string> fetch_finance(const Services& run)
{
    auto response = TRY(backend_workspace::fetch_collection_response(run.session, collection));
    auto body = response.complete_body();
    if (!body)
        return std::unexpected(std::string("error decoding response body"));
    return ServerCopy{TRY(json::read_text<FinanceData>(*body)), backend_workspace::response_stamp(response)};
}

std::expected<std::optional<ServerCopy>, std::string> push_finance(const Services& run, const FinanceData& document,
                                                                   std::optional<std::int64_t> base)
{
    auto response =
        TRY(backend_workspace::put_if_unchanged(run.session, base, collection, root_id, json::write_text(document)));
    if (response.status != 409)
        return std::nullopt;
    // Only a write that sent its base is refused for a newer copy.
    if (!base)
        return std::unexpected(backend_workspace::backend_status_error(response));
    auto details = backend_workspace::conflict_details(TRY(backend_workspace::parse_json_body(response)));
    auto newer = json::read_value<FinanceData>(details);
    if (!details.is_object() || !newer)
        return std::unexpected(std::string("error decoding response body"));
    return ServerCopy{std::move(*newer), backend_workspace::response_stamp(response)};
}

Status sync_finance(const Services& run)
{
    for (int attempt = 0; attempt < max_sync_attempts; ++attempt) {
        Status pushed;
        if (TRY(sync_once(run, pushed)))
            return pushed;
    }
    return std::unexpected(std::string("The finance document kept changing during the sync"));
}

Document load_finance(const Services& run)
{
    (void)sync_finance(run);  // the local copy is served while the server is away
    return read_local_finance(run.store);
}

Status save_finance(const Services& run, const FinanceData& document)
{
    TRY(local_store::put_object<FinancePolicy>(run.store, collection, root_id, document,
                                               local_store::PushQueue::mark_dirty));
    (void)sync_finance(run);  // stays marked for the next sync
    return {};
}

}  // namespace finance_store
