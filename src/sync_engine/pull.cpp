/*
 * Brings one collection's server changes into the store a page at a time, under that collection's
 * sync lock. Each page is fetched, planned against the rows it touches, and applied in one
 * transaction in which a version guard protects rows edited meanwhile. The incremental path stores
 * the cursor after each committed page, so a later run resumes from the last one recorded. A
 * pending reset or an expired cursor leads to a re-read from 0 instead, which gathers the ids the
 * server lists, sweeps clean rows missing from them, and stores the cursor only at the end.
 */
#include "sync_engine/pull.hpp"

#include "local_store/chunk_metadata.hpp"
#include "local_store/meta.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/write_transaction.hpp"
#include "result/try.hpp"
#include "sync_engine/server_base.hpp"

#include <fmt/format.h>

#include <unordered_map>
#include <unordered_set>

namespace sync_engine {
namespace {

using local_store::ExpectedRow;
using local_store::RowState;
using local_store::UserStore;

// Dirtiness is tested before the sequence, so an unpushed edit is kept however new the change is.
// A clean row yields only to a higher sequence: with server_seq 7, a change at 7 is AlreadyCurrent
// and one at 8 is applied. A page read twice therefore does not rewrite the clean rows it already
// brought up to date.
PulledChangeAction action_for(const ChangeEntry& change, const RowState* row)
{
    auto apply = change.deleted ? PulledChangeAction::ApplyDelete : PulledChangeAction::ApplyWrite;
    if (!row)
        return apply;
    if (row->version.dirty)
        return PulledChangeAction::KeepLocal;
    if (row->server_seq < change.seq)
        return apply;
    return PulledChangeAction::AlreadyCurrent;
}

// Applies the planned actions in page order, in one transaction: a page is
// one commit, not one per object. A change whose row was written locally
// after the plan is skipped: the row is dirty, or about to be.
std::expected<void, std::string> apply_page(UserStore& store, std::string_view collection, const ChangesPage& page,
                                            const DirtyMerge& merge, BaseKept kept)
{
    auto transaction = TRY(local_store::WriteTransaction::begin(store));
    auto plan = plan_pulled_changes(store, collection, page.changes);
    if (!plan)
        return std::unexpected(plan.error());
    // Two changes of one object in a page: the second expects the row the first left.
    std::unordered_map<std::string, ExpectedRow> written_by_this_page;
    for (std::size_t index = 0; index < page.changes.size(); ++index) {
        const auto& change = page.changes[index];
        const auto& planned = (*plan)[index];
        // A dirty row is merged only with a change that carries content. A deletion of a dirty
        // object falls through to the next test and is skipped there, which leaves the row to the
        // push.
        if (planned.action == PulledChangeAction::KeepLocal && !change.deleted && change.data &&
            !local_store::looks_like_chunk_id(change.objectId)) {
            TRY(merge_into_dirty_row(store, collection, change.objectId, *change.data, change.seq, planned.seen,
                                     merge));
            continue;
        }
        if (planned.action != PulledChangeAction::ApplyWrite && planned.action != PulledChangeAction::ApplyDelete)
            continue;
        // This test is also what allows `*change.data` to be read below.
        if (planned.action == PulledChangeAction::ApplyWrite && !change.data)
            continue;
        if (local_store::looks_like_chunk_id(change.objectId))
            continue;
        // With a row at sequence 5 and changes at 6 and 8, both are planned as ApplyWrite against
        // the row at 5. Once the first is written, `planned.seen` no longer matches, so the second
        // must expect the first's `row_after`.
        auto earlier = written_by_this_page.find(change.objectId);
        const ExpectedRow& expected = earlier != written_by_this_page.end() ? earlier->second : planned.seen;
        auto applied = planned.action == PulledChangeAction::ApplyWrite
                           ? local_store::store_pulled_object(store, collection, change.objectId, *change.data,
                                                              change.seq, expected)
                           : local_store::purge_if_unchanged(store, collection, change.objectId, expected);
        if (!applied)
            return std::unexpected(applied.error());
        // The guard's refusal is not an error. The base stays untouched as well, since no server
        // copy was stored or removed.
        if (!applied->written)
            continue;
        written_by_this_page[change.objectId] = applied->row_after;
        if (planned.action == PulledChangeAction::ApplyWrite)
            TRY(remember_base(store, collection, change.objectId, *change.data, kept));
        else
            TRY(forget_base(store, collection, change.objectId, kept));
    }
    return transaction.commit();
}

// One page, and only while the user the store belongs to is still signed in.
// A page that promises more must move the cursor on: a feed that keeps
// answering from the same place would hold the collection's sync lock forever.
std::expected<PageOutcome, std::string> fetch_page(UserStore& store, SyncTransport& transport,
                                                   std::string_view collection, std::int64_t since)
{
    auto outcome = TRY(transport.fetch_changes(collection, since, change_page_size(collection)));
    TRY(store.ensure_same_user());
    // With `since` 40, a nextCursor of 40 is an error when `more` is set and accepted on the last
    // page. An outcome that holds no ChangesPage passes through for the caller to handle.
    if (auto* page = std::get_if<ChangesPage>(&outcome); page && page->more && page->nextCursor <= since)
        return std::unexpected(fmt::format(cursor_stuck_text, since, page->nextCursor));
    return outcome;
}

// Removes every clean object that the re-read did not list, unless it was
// written locally meanwhile.
std::expected<void, std::string> sweep_unlisted(UserStore& store, std::string_view collection,
                                                const std::unordered_set<std::string>& listed)
{
    auto rows = local_store::list_row_states(store, collection);
    if (!rows)
        return std::unexpected(rows.error());
    for (const auto& row : *rows) {
        if (row.version.dirty || listed.contains(row.object_id))
            continue;
        // The version from the listing is the guard, so a row edited since then survives. That
        // refusal counts as success here.
        auto purged = local_store::purge_if_unchanged(store, collection, row.object_id, row.version);
        if (!purged)
            return std::unexpected(purged.error());
    }
    return {};
}

}  // namespace

// The plan has one entry per change at the same index, which apply_page relies on. An object named
// twice gets two actions judged against the same row.
std::expected<std::vector<PlannedChange>, std::string>
plan_pulled_changes(UserStore& store, std::string_view collection, const std::vector<ChangeEntry>& changes)
{
    // Only the page's own rows: a page read against the whole collection
    // would make a pull of n objects cost n² / page size.
    std::vector<std::string_view> ids;
    ids.reserve(changes.size());
    for (const auto& change : changes)
        ids.push_back(change.objectId);
    auto rows = local_store::read_row_states(store, collection, ids);
    if (!rows)
        return std::unexpected(rows.error());
    // The keys and pointers refer into `rows`, which must stay alive and unmodified while the map
    // is used.
    std::unordered_map<std::string_view, const RowState*> by_id;
    by_id.reserve(rows->size());
    for (const auto& row : *rows)
        by_id.emplace(row.object_id, &row);
    std::vector<PlannedChange> plan;
    plan.reserve(changes.size());
    for (const auto& change : changes) {
        auto found = by_id.find(change.objectId);
        const RowState* row = found == by_id.end() ? nullptr : found->second;
        plan.push_back(PlannedChange{action_for(change, row), row ? ExpectedRow{row->version} : ExpectedRow{}});
    }
    return plan;
}

namespace {

// No cursor is stored between pages. A failure part way leaves the old one in place, while the
// pages already applied stay committed.
std::expected<void, std::string> reread_all_pages(UserStore& store, SyncTransport& transport,
                                                  std::string_view collection, const DirtyMerge& merge, BaseKept kept)
{
    std::unordered_set<std::string> listed;
    // A change that could not be read names no object: with one passed over,
    // no local row may be taken for deleted for missing from the listing.
    bool passed_over = false;
    std::int64_t since = 0;
    for (;;) {
        auto outcome = fetch_page(store, transport, collection, since);
        if (!outcome)
            return std::unexpected(outcome.error());
        auto* page = std::get_if<ChangesPage>(&*outcome);
        // The read began at 0, so there is no earlier place to restart from and an expired cursor
        // is an error here.
        if (!page)
            return std::unexpected(std::string(cursor_expired_text));
        passed_over = passed_over || page->changes.skipped > 0;
        for (const auto& change : page->changes)
            if (!change.deleted)
                listed.insert(change.objectId);
        if (auto applied = apply_page(store, collection, *page, merge, kept); !applied)
            return applied;
        since = page->nextCursor;
        if (!page->more)
            break;
    }
    if (!passed_over)
        if (auto swept = sweep_unlisted(store, collection, listed); !swept)
            return swept;
    // Written after the sweep, so that a failed sweep does not leave the cursor advanced with
    // unlisted rows still in the store.
    return local_store::write_sync_cursor(store, collection, since);
}

std::expected<void, std::string> pull_incrementally(UserStore& store, SyncTransport& transport,
                                                    std::string_view collection, const DirtyMerge& merge, BaseKept kept)
{
    auto reset_pending = local_store::read_needs_bootstrap(store, collection);
    if (!reset_pending)
        return std::unexpected(reset_pending.error());
    if (*reset_pending) {
        if (auto reread = reread_all_pages(store, transport, collection, merge, kept); !reread)
            return reread;
        // Cleared last: if anything before this fails, the flag stays set and the next pull reads
        // everything again.
        return local_store::write_needs_bootstrap(store, collection, false);
    }
    auto since = local_store::read_sync_cursor(store, collection);
    if (!since)
        return std::unexpected(since.error());
    std::int64_t cursor = *since;
    for (;;) {
        auto outcome = fetch_page(store, transport, collection, cursor);
        if (!outcome)
            return std::unexpected(outcome.error());
        auto* page = std::get_if<ChangesPage>(&*outcome);
        if (!page)
            return reread_all_pages(store, transport, collection, merge, kept);
        if (auto applied = apply_page(store, collection, *page, merge, kept); !applied)
            return applied;
        // The order matters: a cursor stored before the page was applied would skip its changes if
        // the apply failed. A failure between the two only causes the page to be read again.
        if (auto stored = local_store::write_sync_cursor(store, collection, page->nextCursor); !stored)
            return stored;
        if (!page->more)
            return {};
        cursor = page->nextCursor;
    }
}

}  // namespace

// Goes straight to the full re-read without consulting the reset flag, and leaves that flag as it
// is.
std::expected<void, std::string> pull_change_pages(UserStore& store, SyncTransport& transport,
                                                   std::string_view collection, const DirtyMerge& merge, BaseKept kept)
{
    auto serialised = store.lock_sync(collection);
    return reread_all_pages(store, transport, collection, merge, kept_with(merge, kept));
}

std::expected<void, std::string> pull_changes(UserStore& store, SyncTransport& transport, std::string_view collection,
                                              const DirtyMerge& merge, BaseKept kept)
{
    // Held until the function returns, across every request and page. push_dirty_objects takes the
    // same lock, so a pull and a push of one collection do not interleave.
    auto serialised = store.lock_sync(collection);
    return pull_incrementally(store, transport, collection, merge, kept_with(merge, kept));
}

}  // namespace sync_engine
