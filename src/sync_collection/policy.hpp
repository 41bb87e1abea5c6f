#pragma once
// What a synced collection tells the generic list, save and delete flows.
//
// A collection's policy derives from one of the two presets at the end,
// `StampedCollection<Record>` or `CheckedCollection<Record>` (over
// `DeclaredCollection<Record>`, which supplies the defaults below, and the
// collection's name and the names that follow from it, see names.hpp), and
// sets what differs:
//
//   struct HabitsPolicy : sync_collection::StampedCollection<records::Habit> {
//       static constexpr auto prune = sync_collection::PruneRule::policy_decides;
//       ...
//   };
//
// The second argument of `DeclaredCollection` is the version in the name of the
// import marker (1 unless given). Every collection keeps a legacy push queue: ids
// whose last write the server has not acknowledged. The list resends them, the
// prune never removes them, and a switch of sync mode turns them into dirty
// marks (and back).
#include "backend_workspace/import_selection.hpp"
#include "local_store/declared_record_policy.hpp"
#include "local_store/user_store.hpp"
#include "sync_collection/names.hpp"
#include "sync_collection/services.hpp"
#include "sync_engine/switch.hpp"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sync_collection {

// How a legacy save treats the server's copy.
enum class SaveStyle {
    // Store and queue first, then send a copy stamped past the server's
    // (tasks, task overlays): the local write always lands.
    store_then_stamp,
    // Ask the server first and drop the save when its copy is strictly newer
    // (categories, zones): the front end's stamp is sent unchanged.
    unless_server_newer,
};

// What the legacy list does with local records the server no longer lists.
enum class PruneRule {
    never,  // kept
    unless_queued,  // removed unless their write is still unacknowledged (overlays, categories, zones)
    policy_decides,  // `keep_when_absent` of the policy (tasks)
};

// Saturating "+1": a stamp one past another never wraps to the smallest value.
constexpr std::int64_t one_past(std::int64_t stamp) { return stamp == INT64_MAX ? stamp : stamp + 1; }

constexpr std::int64_t saturating_sub(std::int64_t value, std::int64_t amount)
{
    return value < INT64_MIN + amount ? INT64_MIN : value - amount;
}

// Marks the presets' own last step of a list (see FinishesListPlainly).
struct PresetListStep { };

// Defaults for a record declared with the JSON module's forms that carries
// `id` and `updatedAt`.
template <class R, int ImportVersion = 1>
struct DeclaredCollection : local_store::DeclaredRecordPolicy<R, local_store::synced_envelope_depth>,
                            CollectionNames<records::collection_name<R>, ImportVersion> {
    // What one call of the flows works with: the store and session of the run,
    // or a type of the policy's own that derives from them.
    using CallServices = Services;

    static std::string_view id(const R& record) { return record.id; }
    static std::int64_t updated_at(const R& record) { return record.updatedAt; }

    // Brings a record to its canonical form, in place: a list does it to every
    // record it loads.
    static void normalize(R&) { }
    // Refuses a normalised record that a save must not store, with the text
    // the save answers.
    static std::expected<void, std::string> check_save(const R&) { return {}; }
    // Records the one-time import may upload at all.
    static bool may_import(const R&) { return true; }
    // Newest first.
    static bool list_before(const R& a, const R& b) { return a.updatedAt > b.updatedAt; }
    // Whether `record` lists ahead of every record whose row was last written at
    // `row_stamp` or before. A record is stamped before its row is written, so a
    // stamp later than `row_stamp` is ahead of them all. Only a forecast, for the
    // pieces of a long list: what they carry is checked against the list's answer.
    static bool listed_ahead_of_rows_written_by(const R& record, std::int64_t row_stamp)
    {
        return record.updatedAt > row_stamp;
    }
    // Whether `a` is a newer copy of the same record than `b`: the legacy save
    // and the resend of a queued write drop a copy the server holds a newer one of.
    static bool newer(const R& a, const R& b) { return a.updatedAt > b.updatedAt; }
    // Whether the legacy merge lets the local copy replace the server's; by
    // default the later stamp wins and a tie goes as `remote_wins_merge_ties` says.
    static constexpr bool merges_by_newer = false;
    // Whether a legacy save of a copy older than the stored one is dropped.
    static constexpr bool drops_saves_older_than_stored = false;

    // Whether a legacy save whose exchange failed (the record stored and
    // queued for the next list) answers with the failure, or with success.
    static constexpr bool reports_unsent_save = true;

    // The last step of a list, given its records in list order; `fetched`
    // when the list exchanged with the server during this call (legacy: read
    // its list; sync v2: ran its push and pull), false for one served from
    // the local state alone.
    static std::expected<std::vector<R>, std::string> finish_list(const Services&, std::vector<R> listed, bool /*v2*/,
                                                                  bool /*fetched*/, PresetListStep = {})
    {
        return listed;
    }

    // One-time store migrations run before every command.
    static std::expected<void, std::string> migrate(local_store::UserStore&) { return {}; }

    // The mode of one call: the collection's own flag, else the global one;
    // true makes the global flag alone decide.
    static constexpr bool reads_global_flag_only = false;
    // Where the legacy mode keeps the writes the server has not taken.
    static constexpr auto unsent_writes = UnsentWrites::push_queue;

    // What a sync v2 pull keeps of the server's copy as the base of the next write.
    static constexpr auto kept_base = sync_engine::BaseKept::nothing;
    // Whether the sync v2 list pushes and pulls only once the one-time import
    // has gone through (serving the local records until then).
    static constexpr bool v2_list_waits_for_import = false;
    // Whether the legacy list is the policy's own `list_legacy(services)`, in
    // place of the whole-collection merge of legacy_flows.hpp.
    static constexpr bool lists_legacy_itself = false;
    // Whether the legacy save is the policy's own `save_legacy(services,
    // record, over)`, in place of the one its `save_style` names: it stores
    // the record only over the row `over` describes, and answers false when
    // that row has moved.
    static constexpr bool saves_legacy_itself = false;

    // The sync v2 push of the collection's rows marked dirty; what it cannot
    // send stays dirty for the next one.
    static Status push_changes(const Services& services, const sync_engine::DirtyMerge& merge)
    {
        return push_dirty(services, records::collection_name<R>, merge);
    }

    // A record that must not be sent yet (stays stored and queued).
    static bool holds_push(const R&) { return false; }
    // A record that stays on this device until it changes: a sync v2 save
    // stores it unmarked, so that no push sends it.
    static bool kept_here(const R&) { return false; }
    // Called once the push that follows a sync v2 save has run: a policy
    // whose save answers how the record fared reads it there.
    static Status record_push_outcome(const Services&, const R&) { return {}; }
    // A queued record whose write no longer applies (removed unsent).
    static bool push_obsolete(const R&, const std::vector<R>&) { return false; }
    // The server's list the last time it was fetched for the store's user,
    // when this collection keeps one (given as the body the list was read
    // from); nullopt when it does not.
    static constexpr bool keeps_remote_list = false;
    static std::optional<std::vector<R>> fallback_remote(const local_store::UserStore&) { return std::nullopt; }
    static void remember_remote(const local_store::UserStore&, std::string) { }

    // Whether `normalize` may give a record another id than the one it is
    // stored under: a delete then removes every record listed under its id.
    static constexpr bool stored_ids_normalize = false;

    // Whether an unpushed local edit and the server's copy of the record merge
    // (merge_concurrent) rather than the push settling which one stands.
    static constexpr bool merges_concurrent_edits = false;
    static R merge_concurrent(R local, const R&) { return local; }
    // The same merge knowing the copy both sides last agreed on, so that an
    // entry one side removed is not taken for one the other side added.
    static R merge_concurrent_from(R local, const R& other, const R&)
    {
        return merge_concurrent(std::move(local), other);
    }

    // The copy a legacy push sends: stamped one past the server's copy so that
    // the server takes it as the newer one.
    static R stamp_for_push(R record, const std::vector<R>& remote)
    {
        for (const auto& server_copy : remote) {
            if (server_copy.id == record.id) {
                record.updatedAt = one_past(std::max(record.updatedAt, server_copy.updatedAt));
                break;
            }
        }
        return record;
    }
};

// The collections whose legacy save lands here first and goes out stamped one
// past the server's copy. Equal stamps go the server's way everywhere: the
// merge keeps its copy, the import and the queueing of newer local records
// leave the local one alone. Records the server no longer lists go, unless
// their own write is still waiting for it.
template <class R, int ImportVersion = 1>
struct StampedCollection : DeclaredCollection<R, ImportVersion> {
    static constexpr auto tie = backend_workspace::TieRule::equal_drops;
    static constexpr bool remote_wins_merge_ties = true;
    static constexpr bool queues_local_newer = true;
    static constexpr SaveStyle save_style = SaveStyle::store_then_stamp;
    static constexpr PruneRule prune = PruneRule::unless_queued;
};

// The collections whose legacy save asks the server first and sends the front
// end's stamp unchanged, dropped when the server holds a strictly newer copy.
// Equal stamps keep the local copy; records the server no longer lists go,
// unless their own write is still waiting for it.
template <class R, int ImportVersion = 1>
struct CheckedCollection : DeclaredCollection<R, ImportVersion> {
    static constexpr auto tie = backend_workspace::TieRule::equal_keeps;
    static constexpr bool remote_wins_merge_ties = false;
    static constexpr bool queues_local_newer = false;
    static constexpr SaveStyle save_style = SaveStyle::unless_server_newer;
    static constexpr PruneRule prune = PruneRule::unless_queued;
};

template <class P>
concept CollectionPolicy = local_store::PayloadPolicy<P> &&
    requires(const typename P::Record& record, typename P::Record& changed, std::vector<typename P::Record> list)
{
    {
        P::collection
        } -> std::convertible_to<std::string_view>;
    {
        P::push_queue
        } -> std::convertible_to<std::string_view>;
    {
        P::import_marker
        } -> std::convertible_to<std::string_view>;
    {
        P::tie
        } -> std::convertible_to<backend_workspace::TieRule>;
    {
        P::remote_wins_merge_ties
        } -> std::convertible_to<bool>;
    {
        P::save_style
        } -> std::convertible_to<SaveStyle>;
    {
        P::prune
        } -> std::convertible_to<PruneRule>;
    {
        P::queues_local_newer
        } -> std::convertible_to<bool>;
    {
        P::id(record)
        } -> std::convertible_to<std::string_view>;
    {
        P::updated_at(record)
        } -> std::convertible_to<std::int64_t>;
    {
        P::normalize(changed)
        } -> std::same_as<void>;
    {
        P::list_before(record, record)
        } -> std::convertible_to<bool>;
    {
        P::listed_ahead_of_rows_written_by(record, std::int64_t{})
        } -> std::convertible_to<bool>;
};

// Whether the last step of the policy's list is the presets' own, which hands
// the records on as they are: the policy adds no step (a prune, a sort) of its own.
template <class P>
concept FinishesListPlainly = requires(const typename P::CallServices& services, std::vector<typename P::Record> listed)
{
    P::finish_list(services, std::move(listed), true, true, PresetListStep{});
};

}  // namespace sync_collection
