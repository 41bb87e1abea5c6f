/*
 * Serves the workspace's HTTP routes and the server's own reads and writes of user records. A
 * request passes enter and then works inside one database unit; a write locks its user, settles
 * whose store the record belongs in, and goes through write_record, which judges before it stores.
 * put and remove number a change for each user who sees it within that unit, and changed_ is
 * called only after the unit has succeeded. What the later steps need is therefore kept outside
 * the lambda, which may run more than once. Sharing takes part only when access_ is set.
 */
#include "server/workspace/workspace.hpp"

#include <algorithm>
#include <charconv>
#include <deque>
#include <map>
#include <set>

#include "clock/now_millis.hpp"
#include "result/try.hpp"
#include "server/store/schema.hpp"
#include "server/store/user_keys.hpp"
#include "server/workspace/collections.hpp"
#include "server/workspace/objects.hpp"
#include "server/workspace/viewer_feed.hpp"
#include "json/form.hpp"
#include "json/read.hpp"

namespace server_workspace {
namespace {

namespace asio = boost::asio;
using server_router::answer_outcome;
using server_router::error_response;
using server_router::json_response;
using server_router::Outcome;
using server_router::Response;
using server_store::Connection;

constexpr std::size_t max_id_bytes = 512;

// `data` stays plain JSON here, so that import can check each record on its own and skip a bad one
// without refusing the whole body.
struct ImportObject {
    std::string objectId;
    json::Value data;

    static constexpr auto json_form =
        json::record<ImportObject>("ImportObject", json::required("objectId", &ImportObject::objectId),
                                   json::required("data", &ImportObject::data));
};

struct ImportBody {
    std::vector<ImportObject> objects;

    static constexpr auto json_form =
        json::record<ImportBody>("ImportBody", json::required("objects", &ImportBody::objects));
};

// Picks the rule write_record judges by. plain lets the last writer win, v2 compares stamps and
// corrected edit times, and conditional stores over a live copy only if the base the client names
// is still the stored stamp.
enum class Mode { plain, v2, conditional };

// What stands after a write: the verdict, the sequence number and the record.
struct Written {
    Verdict verdict;
    // In the owner's sequence, not in that of a recipient who made the write.
    std::int64_t seq = 0;
    // Empty when a tombstone stands, and write_ack then leaves the object out.
    std::string text;
    std::int64_t updated_at = 0;  // of the copy that stands
    std::optional<std::string> before;  // the live record a stored one replaced
};

// Gives nothing both for an absent text and for one that is not wholly a number, such as "" or
// "12x", so callers that must tell the two apart check for presence first.
std::optional<std::int64_t> read_integer(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return value;
}

// The ack of a v2 PUT; a shared record's object carries the share fields its viewer sees.
json::Value write_ack(const Written& written, const json::Value* share_fields = nullptr)
{
    json::Value ack = {{"seq", written.seq},
                       {"stale", written.verdict == Verdict::stale},
                       {"deleted", written.verdict == Verdict::deleted}};
    // With no text there is nothing to parse: the client learns from the flags alone that the
    // object is deleted or absent.
    if (!written.text.empty()) {
        ack["object"] = json::Value::parse(written.text);
        if (share_fields)
            ack["object"].update(*share_fields);
    }
    return ack;
}

// An unnamed writer becomes no origin at all, not an empty one.
std::optional<std::string> origin_of(const std::string& writer)
{
    return writer.empty() ? std::nullopt : std::optional(writer);
}

constexpr std::string_view viewer_sentence = "You can view this shared record but not change it.";

// Judges and, when it stands, stores one record.
std::expected<Written, std::string> write_record(Objects& objects, const std::string& collection, const std::string& id,
                                                 const Canonical& record, const std::string& writer,
                                                 std::optional<std::int64_t> base, Mode mode, std::int64_t now,
                                                 std::int64_t finance_versions)
{
    const bool finance = collection == finance_collection;
    auto existing = TRY(objects.find(collection, id));
    // The edit time starts as the server's now. The finance document keeps that value, so client
    // clocks play no part in it.
    Incoming incoming{record.text, record.updated_at, now, writer, base};
    // Turns the client's stamp into server time: a stamp of 10500 from a clock estimated 500 ahead
    // gives an edit time of 10000. The sample is saved before the verdict, so a write that is then
    // refused still adds to the estimate.
    if (!finance)
        incoming.edit_at = record.updated_at - TRY(objects.observe_clock(writer, record.updated_at, now));
    // Starting from store covers the conditional write that finds no live copy, where there is
    // nothing to compare the base with. The last branch tests equal text first, so a repeated send
    // counts as unchanged even though its base is out of date by then.
    Judgement judgement{Verdict::store};
    if (mode == Mode::plain)
        judgement = judge_plain_write(incoming, existing);
    else if (mode == Mode::v2)
        judgement = judge_v2_write(incoming, existing);
    else if (existing && !existing->deleted)
        judgement = {incoming.text == existing->text         ? Verdict::unchanged
                     : base && *base == existing->updated_at ? Verdict::store
                                                             : Verdict::stale};
    // Every other verdict needs a stored copy, since each mode answers store when there is none.
    // That is why `existing` is read here without a check, and a new mode must keep to it.
    if (judgement.verdict != Verdict::store)
        return Written{judgement.verdict, existing->seq, existing->deleted ? std::string() : existing->text,
                       existing->updated_at};
    // If the clock stands still or falls back, one past the old stamp is used: with a copy at 2000
    // and now at 1500, the new version gets 2001.
    if (finance) {
        // Its stamp rises with every version, so that a base tells them apart.
        incoming.updated_at = std::max(now, existing ? existing->updated_at + 1 : now);
    } else {
        std::int64_t stamp = judgement.stamp_past_server_copy ? existing->updated_at + 1 : record.updated_at;
        // Holds back stamps from a fast clock: with now at 1000000, a stamp of 1400000 is stored
        // as 1300000.
        stamp = std::min(stamp, now + clock_lead_limit_ms);
        // The canonical text is rebuilt whenever the stamp changes, so that the stored text and
        // the updated_at column agree.
        if (stamp != record.updated_at) {
            auto restamped = TRY(canonical_record(collection, record.text, stamp));
            incoming.text = restamped.text;
            incoming.updated_at = stamp;
        }
    }
    std::int64_t seq = TRY(objects.put(collection, id, incoming, now));
    // The history is written in the same unit as the document and under the same seq, so a version
    // cannot be kept without its write, or the other way round.
    if (finance)
        TRY(objects.keep_version(collection, id, seq, incoming, now, finance_versions));
    // `before` stays empty for a new record and for one that comes back over a tombstone, as
    // neither replaced a live record.
    return Written{Verdict::store, seq, incoming.text, incoming.updated_at,
                   existing && !existing->deleted ? std::optional(existing->text) : std::nullopt};
}

Response with_finance_stamp(Response response, std::int64_t stamp)
{
    response.headers.push_back({std::string(finance_stamp_header), std::to_string(stamp)});
    return response;
}

}  // namespace

// `changed` is called without a check for being set, so it must hold a function. The limiter
// counts each user's requests over six seconds.
Workspace::Workspace(server_store::Database& database, const server_store::Vault& vault,
                     server_auth::Accounts& accounts, std::function<void(const Notice&)> changed,
                     WorkspaceSettings settings)
    : database_(database)
    , vault_(vault)
    , accounts_(accounts)
    , changed_(std::move(changed))
    , settings_(settings)
    , requests_per_user_(settings.requests_per_six_seconds, std::chrono::seconds(6))
{
}

void Workspace::add_routes(server_router::Router& router)
{
    router.add("GET", "/v1/workspace/{}", server_router::member_endpoint(this, &Workspace::list));
    router.add("GET", "/v1/workspace/{}/changes", server_router::member_endpoint(this, &Workspace::changes));
    router.add("POST", "/v1/workspace/{}/import", server_router::member_endpoint(this, &Workspace::import));
    router.add("PUT", "/v1/workspace/{}/{}", server_router::member_endpoint(this, &Workspace::put));
    router.add("DELETE", "/v1/workspace/{}/{}", server_router::member_endpoint(this, &Workspace::remove));
}

// The gate that each route passes before its own work. Authentication comes first because the
// limiter counts by user id. A request over the limit is turned away without being recorded; one
// that passes is recorded before the path is checked, so requests with a bad collection or id use
// up the allowance too.
std::expected<server_auth::Principal, Response> Workspace::enter(const Request& request, const Captures& captures)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        return principal;
    const std::int64_t now = clock_time::now_millis();
    if (auto wait = requests_per_user_.retry_after(principal->user_id, now))
        return std::unexpected(server_auth::too_many_requests(*wait));
    requests_per_user_.record(principal->user_id, now);
    if (!is_collection(captures.at(0)))
        return std::unexpected(error_response(
            404, "unknown_collection", "There is no collection named \"" + captures.at(0) + "\" on this server."));
    // Routes without an id have a single capture, so the size is tested before the second is read.
    // The limit is in bytes, so an id in a non-Latin script reaches it with fewer characters.
    if (captures.size() > 1 && captures[1].size() > max_id_bytes)
        return std::unexpected(error_response(400, "invalid_id", "Object ids are at most 512 bytes."));
    return principal;
}

asio::awaitable<server_router::Answer> Workspace::list(const Request& request, const Captures& captures)
{
    auto principal = enter(request, captures);
    if (!principal)
        co_return Answer{principal.error(), {}};
    const std::string& collection = captures.at(0);
    co_return answer_outcome(database_.read<Response>([&](Connection& connection) -> Outcome {
        auto key = TRY(server_store::user_data_key(connection, vault_, principal->user_id));
        Objects objects(connection, key, principal->user_id);
        auto live = TRY(objects.live(collection));
        // The finance collection is answered as one object, not a list, and its stamp goes in a
        // header for the client to send back as the base of its next write.
        if (collection == finance_collection)
            // None yet is stamped 0: a write based on it is refused once one is stored.
            return live.empty() ? with_finance_stamp(json_response(200, "{}"), 0)
                                : with_finance_stamp(json_response(200, live.front().stored.text),
                                                     live.front().stored.updated_at);
        // The array is put together as text, so an unshared record is sent as stored without being
        // parsed. A body longer than the opening bracket means that a comma is due.
        std::string body = "[";
        auto add = [&body](const std::string& text) {
            if (body.size() > 1)
                body += ',';
            body += text;
        };
        // Filled from live records only, so a deleted own record does not hide a shared one with
        // the same id.
        std::set<std::string> own;
        const auto roots = access_ ? TRY(access_->shared_roots(connection, principal->user_id, collection))
                                   : std::map<std::string, json::Value>();
        for (const Listed& listed : live) {
            own.insert(listed.id);
            auto root = roots.find(listed.id);
            // Only the root of a share has to be parsed, to add the list of people it is shared
            // with. That list is added to the answer and not to the stored text.
            if (root == roots.end()) {
                add(listed.stored.text);
                continue;
            }
            json::Value record = json::Value::parse(listed.stored.text);
            record["sharedWith"] = root->second;
            add(record.dump());
        }
        if (access_)
            for (const SharedRecord& shared : TRY(access_->shared_with(connection, principal->user_id, collection)))
                if (!own.contains(shared.id))  // an own object with the same id hides the shared one
                    add(shared.text);
        return json_response(200, body + "]");
    }));
}

asio::awaitable<server_router::Answer> Workspace::changes(const Request& request, const Captures& captures)
{
    auto principal = enter(request, captures);
    if (!principal)
        co_return Answer{principal.error(), {}};
    const std::string& collection = captures.at(0);
    // An absent parameter takes its default, while one that is present but unreadable stays empty
    // and is refused below. Falling back to 0 there would silently turn a broken cursor into a
    // full read.
    auto since = request.query("since") ? read_integer(request.query("since")) : std::optional<std::int64_t>(0);
    auto limit = request.query("limit") ? read_integer(request.query("limit")) : std::optional<std::int64_t>(200);
    if (!since || !limit || *limit < 1)
        co_return Answer{error_response(400, "invalid_cursor", "since must be a whole number and limit at least 1."),
                         {}};
    const std::int64_t page = std::min(*limit, settings_.max_page);
    auto read_page = [&](Connection& connection) -> Outcome {
        auto key = TRY(server_store::user_data_key(connection, vault_, principal->user_id));
        Objects objects(connection, key, principal->user_id);
        // A full re-read numbers the shared records first, so the head below covers them.
        auto shared = TRY(shared_changes(connection, principal->user_id, collection, *since));
        const std::int64_t head = TRY(objects.head());
        const std::int64_t horizon = TRY(objects.horizon(collection));
        // A cursor of 0 is let through, since a full read depends on no earlier state. Otherwise,
        // with a horizon of 40 and a head of 90, cursors 40 to 90 pass, while 39 may have missed a
        // compacted delete and 91 is a number this sequence has not reached.
        if (*since > 0 && (*since < horizon || *since > head))
            return error_response(410, "cursor_expired",
                                  "This sync cursor has expired; read the collection again from 0.");
        // One more than the page is asked for, so that a further page shows without a separate
        // count.
        auto own = TRY(objects.changes(collection, *since, page + 1));
        std::vector<json::Value> entries;
        for (const Listed& entry : own) {
            json::Value change = {{"objectId", entry.id}, {"seq", entry.stored.seq}, {"deleted", entry.stored.deleted}};
            change["data"] = entry.stored.deleted ? json::Value() : json::Value::parse(entry.stored.text);
            entries.push_back(std::move(change));
        }
        // shared_changes applies no limit, so this list may be longer than the page; the sort and
        // cut below deal with that. An own tombstone does not hide the shared record.
        for (json::Value& change : shared) {
            // An own object with the same id hides the shared one.
            auto mine = TRY(objects.find(collection, change["objectId"].get<std::string>()));
            if (!mine || mine->deleted)
                entries.push_back(std::move(change));
        }
        // Own and shared entries carry numbers from the same sequence, so ordering them by seq
        // gives one feed that a single cursor can follow.
        std::stable_sort(entries.begin(), entries.end(), [](const json::Value& a, const json::Value& b) {
            return a["seq"].get<std::int64_t>() < b["seq"].get<std::int64_t>();
        });
        const bool more = static_cast<std::int64_t>(entries.size()) > page;
        if (more)
            entries.resize(static_cast<std::size_t>(page));
        // With a page of 2 and entries 5, 6, 7 and 9, the client gets 5 and 6, cursor 6 and more
        // set. On the last page the cursor jumps to the head, passing over numbers used by other
        // collections. The head was read in this same unit, after any numbering, so no entry is
        // skipped.
        json::Value body = {{"changes", entries},
                            {"nextCursor", more ? entries.back()["seq"].get<std::int64_t>() : head},
                            {"more", more}};
        return json_response(200, body.dump());
    };
    // Numbering the shared records of a full re-read writes.
    if (*since == 0 && access_ && collection != finance_collection)
        co_return answer_outcome(database_.write_per_user<Response>([&](Connection& connection) -> Outcome {
            // Locked before the page is read, so the user's other writes cannot take numbers
            // between reading the head and listing the changes.
            TRY(connection.lock_user(principal->user_id));
            return read_page(connection);
        }));
    co_return answer_outcome(database_.read<Response>(read_page));
}

// Lists the shared records whose place in the viewer's feed is after `since`. What the viewer can
// see now comes from access_, and the order and numbers come from viewer_feed. An entry with no
// visible record behind it is reported as deleted, whether the record was removed or is just no
// longer shared.
std::expected<std::vector<json::Value>, std::string> Workspace::shared_changes(Connection& connection,
                                                                               const std::string& viewer,
                                                                               const std::string& collection,
                                                                               std::int64_t since)
{
    std::vector<json::Value> changes;
    if (!access_ || collection == finance_collection)
        return changes;
    // Keyed by id, so each feed entry can be matched with its record.
    std::map<std::string, SharedRecord> visible;
    for (SharedRecord& record : TRY(access_->shared_with(connection, viewer, collection)))
        visible.emplace(record.id, std::move(record));
    // Records shared before they ever had a number get one here. This must come before
    // viewer_entries, or the full read would leave them out.
    if (since == 0)
        for (const auto& [id, record] : visible)
            TRY(number_unlisted(connection, viewer, record.owner_id, collection, {id}));
    for (const ViewerEntry& entry : TRY(viewer_entries(connection, viewer, collection, since))) {
        auto record = visible.find(entry.object_id);
        // A full re-read lists what is there; a later page also what went.
        if (record == visible.end() && since == 0)
            continue;
        json::Value change = {{"objectId", entry.object_id}, {"seq", entry.seq}, {"deleted", record == visible.end()}};
        change["data"] = record == visible.end() ? json::Value() : json::Value::parse(record->second.text);
        changes.push_back(std::move(change));
    }
    return changes;
}

// Checks the request first, then does the whole write in one unit: find the store, judge and save,
// run the hook, number the change for those who see it, and take along records the new one places
// under a share. Notices go out only afterwards. The answer depends on the mode: an
// acknowledgement with flags for v2, a 409 for a conditional write that came too late, and
// otherwise just the number.
asio::awaitable<server_router::Answer> Workspace::put(const Request& request, const Captures& captures)
{
    auto principal = enter(request, captures);
    if (!principal)
        co_return Answer{principal.error(), {}};
    const std::string& collection = captures.at(0);
    const std::string& id = captures.at(1);
    const bool finance = collection == finance_collection;
    auto record = canonical_record(collection, request.body);
    if (!record)
        co_return Answer{error_response(400, "invalid_record", record.error()), {}};
    // The finance document is exempt from the match between path and record.
    if (!finance && record->id != id)
        co_return Answer{error_response(400, "invalid_record", "The record's id is not the id in the path."), {}};
    const bool v2 = request.header("x-zintra-sync") == "v2";
    auto base_header = request.header("x-base-updated-at");
    std::optional<std::int64_t> base = read_integer(base_header);
    // An unreadable base is refused rather than ignored; otherwise a write meant to be conditional
    // would overwrite whatever is stored.
    if (base_header && !base)
        co_return Answer{error_response(400, "invalid_base", "x-base-updated-at must be a whole number."), {}};
    // Elsewhere a base has no effect, so such a write is judged as plain or v2. The header has
    // still been checked for a whole number above.
    if (collection != "notes" && !finance)
        base.reset();
    // v2 comes before a base, but the base is not lost: it goes to judge_v2_write, which answers
    // stale when it differs from the stored stamp.
    const Mode mode = v2 ? Mode::v2 : base ? Mode::conditional : Mode::plain;
    const std::string writer = request.header("x-zintra-client").value_or("");
    const std::int64_t now = clock_time::now_millis();
    std::optional<Written> written;
    std::vector<std::string> told;
    std::vector<Moved> moved;
    std::vector<std::vector<std::int64_t>> moved_numbers;
    std::vector<std::int64_t> numbers;
    bool hooked = false;
    auto outcome = database_.write_per_user<Response>([&](Connection& connection) -> Outcome {
        // Run again after a deadlock or to take its users in order, it starts afresh.
        written.reset();
        told.clear();
        moved.clear();
        moved_numbers.clear();
        numbers.clear();
        // The record's text goes along because a new record may be reached only through what it
        // names, such as a step under a shared task.
        const Place place = TRY(held_place_of(connection, principal->user_id, collection, id, &record->text));
        // The key belongs to the owner of the store, not to the sender: a recipient's edit is
        // sealed like the owner's other records.
        auto key = TRY(server_store::user_data_key(connection, vault_, place.owner));
        Objects objects(connection, key, place.owner);
        // A viewer's write ends here, before anything is stored. An older client gets a plain 403.
        if (place.grant && !place.grant->editable()) {
            if (mode != Mode::v2)
                return error_response(403, "forbidden", viewer_sentence);
            // The viewer's client adopts the server's copy in place of its edit.
            auto existing = TRY(objects.find(collection, id));
            // Any refusal other than a tombstone is reported as stale, which makes the client take
            // the copy it is sent. The number is the viewer's own, assigned now if the record had
            // none.
            Written refused{existing && existing->deleted ? Verdict::deleted : Verdict::stale,
                            TRY(viewer_number(connection, principal->user_id, place.owner, collection, id)),
                            existing ? existing->text : std::string()};
            return json_response(200, write_ack(refused, &place.grant->share_fields).dump());
        }
        written =
            TRY(write_record(objects, collection, id, *record, writer, base, mode, now, settings_.finance_versions));
        // Only a stored write changes what others see. An unchanged, stale or deleted verdict runs
        // no hook, takes no numbers and leaves `told` empty.
        if (written->verdict == Verdict::store) {
            hooked |= TRY(hook(connection, objects,
                               {place.owner, collection, id, written->before, written->text, written->seq, true}));
            told = TRY(audience(connection, place.owner, collection, id, &written->text));
            numbers = TRY(number_audience(connection, told, collection, id, written->seq));
        }
        // A recipient's edit may name records that still lie in the recipient's own store, so
        // these are moved to the owner in the same unit.
        if (written->verdict == Verdict::store && place.grant) {
            moved = TRY(adopt_placed(connection, principal->user_id, place.owner, collection, written->text, writer,
                                     now, hooked));
            for (const Moved& record : moved)
                moved_numbers.push_back(
                    TRY(number_audience(connection, record.audience, record.collection, record.id, record.seq)));
        }
        // Set only for a recipient, so an owner's acknowledgement carries the record without share
        // fields.
        const json::Value* share_fields = place.grant ? &place.grant->share_fields : nullptr;
        if (mode == Mode::v2 && place.grant) {
            // A recipient's client compares numbers of its own sequence, not the owner's.
            Written acked = *written;
            acked.seq = TRY(viewer_number(connection, principal->user_id, place.owner, collection, id));
            return json_response(200, write_ack(acked, share_fields).dump());
        }
        if (mode == Mode::v2)
            return json_response(200, write_ack(*written, share_fields).dump());
        // The 409 carries the stored record under details, so the client can show or merge it
        // without another request. For the finance document the header also gives the stamp to
        // base the next attempt on.
        if (mode == Mode::conditional && written->verdict == Verdict::stale) {
            json::Value conflict = {{"error",
                                     {{"code", "conflict"},
                                      {"message", finance ? "The finance document was changed elsewhere since this "
                                                            "edit began."
                                                          : "The note was changed elsewhere since this edit began."},
                                      {"details", json::Value::parse(written->text)}}}};
            auto refused = json_response(409, conflict.dump());
            return finance ? with_finance_stamp(std::move(refused), written->updated_at) : refused;
        }
        // A plain write that was unchanged, or that lost to a tombstone, ends up here too: it gets
        // 200 with the number of the copy that stands.
        auto saved = json_response(200, json::Value{{"seq", written->seq}}.dump());
        return finance ? with_finance_stamp(std::move(saved), written->updated_at) : saved;
    });
    // Sent once the unit has succeeded, so that a listener who reads at once finds the new
    // version.
    if (outcome && written && written->verdict == Verdict::store)
        tell(told, numbers, Notice{{}, collection, id, "upsert", origin_of(writer), {}});
    hooked_unit_committed(outcome && hooked);
    // moved and moved_numbers were filled side by side, so index i means the same record in both.
    // These notices name no origin, so the sender's own client is not marked as their source.
    if (outcome)
        for (std::size_t i = 0; i < moved.size(); ++i)
            tell(moved[i].audience, moved_numbers[i],
                 Notice{{}, moved[i].collection, moved[i].id, "upsert", std::nullopt, {}});
    co_return answer_outcome(outcome);
}

// Leaves a tombstone in the store the record belongs to, unless the sender is a recipient deleting
// the root of a share, who only leaves the share. Deleting something already deleted succeeds
// without taking a number or sending a notice.
asio::awaitable<server_router::Answer> Workspace::remove(const Request& request, const Captures& captures)
{
    auto principal = enter(request, captures);
    if (!principal)
        co_return Answer{principal.error(), {}};
    const std::string& collection = captures.at(0);
    const std::string& id = captures.at(1);
    const std::string writer = request.header("x-zintra-client").value_or("");
    const std::int64_t now = clock_time::now_millis();
    std::int64_t head_before = 0;
    std::int64_t seq = 0;
    std::vector<std::string> told;
    std::vector<std::int64_t> numbers;
    bool hooked = false;
    auto outcome = database_.write_per_user<Response>([&](Connection& connection) -> Outcome {
        // Reset on each run, as an attempt that was given up may have filled them.
        head_before = 0;
        seq = 0;
        told.clear();
        numbers.clear();
        // There is no record text to pass on, so a grant can come only from the stored record's
        // own place in a share.
        const Place place = TRY(held_place_of(connection, principal->user_id, collection, id, nullptr));
        // This comes before the check for editors, so that a viewer too can drop a share. The
        // owner's record stays as it is, and the answer gives the head of the sender's own
        // sequence.
        if (place.grant && TRY(access_->leave(connection, principal->user_id, collection, id))) {
            auto own_key = TRY(server_store::user_data_key(connection, vault_, principal->user_id));
            Objects own(connection, own_key, principal->user_id);
            return json_response(200, json::Value{{"seq", TRY(own.head())}}.dump());
        }
        if (place.grant && !place.grant->editable())
            return error_response(403, "forbidden", viewer_sentence);
        auto key = TRY(server_store::user_data_key(connection, vault_, place.owner));
        Objects objects(connection, key, place.owner);
        auto existing = TRY(objects.find(collection, id));
        // The audience is worked out while the record still stands, since its text may be what
        // ties it to a share.
        told = TRY(audience(connection, place.owner, collection, id,
                            existing && !existing->deleted ? &existing->text : nullptr));
        head_before = TRY(objects.head());
        seq = TRY(objects.remove(collection, id, writer, now));
        // Tells a new tombstone from an old one. With a head of 41, a real delete returns 42,
        // whereas an object deleted earlier returns its old number, say 30, and nobody is
        // notified.
        if (seq > head_before) {
            numbers = TRY(number_audience(connection, told, collection, id, seq));
            hooked |= TRY(hook(connection, objects,
                               {place.owner, collection, id,
                                existing && !existing->deleted ? std::optional(existing->text) : std::nullopt,
                                std::nullopt, seq, true}));
        }
        // A recipient gets the number from their own sequence, since the owner's would mean
        // nothing next to their cursor.
        if (place.grant)
            return json_response(
                200,
                json::Value{{"seq", TRY(viewer_number(connection, principal->user_id, place.owner, collection, id))}}
                    .dump());
        return json_response(200, json::Value{{"seq", seq}}.dump());
    });
    if (outcome && seq > head_before)
        tell(told, numbers, Notice{{}, collection, id, "delete", origin_of(writer), {}});
    hooked_unit_committed(outcome && hooked);
    co_return answer_outcome(outcome);
}

// Writes a batch of records into the user's own store, all in one unit. A record that fails a
// check or loses to the server's copy is listed as skipped with its reason and the rest go on,
// while a database error ends the whole import.
asio::awaitable<server_router::Answer> Workspace::import(const Request& request, const Captures& captures)
{
    auto principal = enter(request, captures);
    if (!principal)
        co_return Answer{principal.error(), {}};
    const std::string& collection = captures.at(0);
    auto body = server_router::read_body<ImportBody>(request);
    if (!body)
        co_return Answer{body.error(), {}};
    const std::string writer = request.header("x-zintra-client").value_or("");
    const std::int64_t now = clock_time::now_millis();
    std::vector<Notice> notices;
    bool hooked = false;
    auto outcome = database_.write_per_user<Response>([&](Connection& connection) -> Outcome {
        // Only the notices are cleared by hand; the imported and skipped lists are created inside
        // the lambda and so start empty on each run.
        notices.clear();
        TRY(connection.lock_user(principal->user_id));
        auto key = TRY(server_store::user_data_key(connection, vault_, principal->user_id));
        Objects objects(connection, key, principal->user_id);
        json::Value imported = json::Value::array();
        json::Value skipped = json::Value::array();
        auto skip = [&](const std::string& id, std::string reason) {
            skipped.push_back({{"objectId", id}, {"reason", std::move(reason)}});
        };
        for (const ImportObject& object : body->objects) {
            auto record = canonical_record(collection, object.data.dump());
            if (!record) {
                skip(object.objectId, record.error());
                continue;
            }
            // The finance document is exempt here as in put. For the rest, a mismatch would store
            // a record under a key that its own text contradicts.
            if (collection != finance_collection && record->id != object.objectId) {
                skip(object.objectId, "the record's id is not its objectId");
                continue;
            }
            // Judged by the v2 rule without a base, so importing an old backup cannot overwrite
            // later edits.
            auto written = TRY(write_record(objects, collection, object.objectId, *record, writer, std::nullopt,
                                            Mode::v2, now, settings_.finance_versions));
            // An unchanged record counts as imported, because the server holds just that content,
            // but it goes no further than this list: no hook and no notice.
            if (written.verdict == Verdict::stale)
                skip(object.objectId, "the server holds a later version");
            else if (written.verdict == Verdict::deleted)
                skip(object.objectId, "the object was deleted later");
            else
                imported.push_back(object.objectId);
            if (written.verdict != Verdict::store)
                continue;
            hooked |= TRY(hook(
                connection, objects,
                {principal->user_id, collection, object.objectId, written.before, written.text, written.seq, false}));
            notices.push_back(
                Notice{principal->user_id, collection, object.objectId, "upsert", origin_of(writer), written.seq});
        }
        return json_response(200, json::Value{{"imported", imported}, {"skipped", skipped}}.dump());
    });
    // Held back until the whole batch has succeeded, then sent in the order of the import.
    if (outcome)
        for (const Notice& notice : notices)
            changed_(notice);
    hooked_unit_committed(outcome && hooked);
    co_return answer_outcome(outcome);
}

// Answers whose store holds the record for this user, and through which grant. The user's own live
// record comes first, then a share. If neither exists the place is the user's own store, which is
// where a new record is created.
std::expected<Workspace::Place, std::string> Workspace::place_of(Connection& connection, const std::string& user,
                                                                 const std::string& collection, const std::string& id,
                                                                 const std::string* record)
{
    if (!access_ || collection == finance_collection)
        return Place{user, std::nullopt};
    auto key = TRY(server_store::user_data_key(connection, vault_, user));
    Objects own(connection, key, user);
    // A tombstone does not count as the user's own record here, so someone who deleted their copy
    // can still reach a shared one with the same id.
    auto mine = TRY(own.find(collection, id));
    if (mine && !mine->deleted)
        return Place{user, std::nullopt};
    auto grant = TRY(access_->reach(connection, user, collection, id, record));
    if (!grant)
        return Place{user, std::nullopt};
    // The owner's id is copied out first, because the grant is moved into the same result.
    std::string owner = grant->owner_id;
    return Place{std::move(owner), std::move(grant)};
}

// Returns a place only once its owner's row is locked. The place is looked up again after each new
// lock, since a share may have ended or a record moved while waiting. If the first look names
// owner B, B is locked and the second look usually names B again and ends the loop; if it names C,
// C is locked as well.
std::expected<Workspace::Place, std::string> Workspace::held_place_of(Connection& connection, const std::string& user,
                                                                      const std::string& collection,
                                                                      const std::string& id, const std::string* record)
{
    // The writer's own rows first: most writes land there, and then one look suffices.
    TRY(connection.lock_user(user));
    // Locks already taken are kept for the rest of the unit, so an answer that returns to an
    // earlier user ends the loop.
    std::set<std::string> held{user};
    for (;;) {
        Place place = TRY(place_of(connection, user, collection, id, record));
        if (held.contains(place.owner))
            return place;
        TRY(connection.lock_user(place.owner));
        held.insert(place.owner);
    }
}

// Moves records that a shared record names from the editor's store to the owner's, so that
// everyone in the share can reach them. Each one is written to the owner first and only then
// deleted from the editor. The rows of both users must already be locked, which held_place_of has
// done for put.
std::expected<std::vector<Workspace::Moved>, std::string>
Workspace::adopt_placed(Connection& connection, const std::string& editor, const std::string& owner,
                        const std::string& collection, const std::string& record, const std::string& writer,
                        std::int64_t now, bool& hooked)
{
    std::vector<Moved> moved;
    auto placed = access_->placed_by(collection, json::Value::parse(record, nullptr, false));
    // Returning early avoids loading two keys for the many edits that place nothing.
    if (placed.empty())
        return moved;
    auto editor_key = TRY(server_store::user_data_key(connection, vault_, editor));
    auto owner_key = TRY(server_store::user_data_key(connection, vault_, owner));
    Objects own(connection, editor_key, editor);
    Objects owners(connection, owner_key, owner);
    // Worked off as a queue because moving a task can add further tasks below it.
    std::deque<std::pair<std::string, std::string>> queue(placed.begin(), placed.end());
    while (!queue.empty()) {
        auto [placed_collection, placed_id] = queue.front();
        queue.pop_front();
        auto mine = TRY(own.find(placed_collection, placed_id));
        auto theirs = TRY(owners.find(placed_collection, placed_id));
        // There is something to move only if the editor has a live copy, and a live copy at the
        // owner is not overwritten. The first test also ends loops: a record already moved is a
        // tombstone at the editor, so meeting it again does nothing.
        if (!mine || mine->deleted || (theirs && !theirs->deleted))
            continue;
        auto canonical = TRY(canonical_record(placed_collection, mine->text));
        // With no live copy at the owner, only a tombstone there can refuse this write, when its
        // delete is not older than the edit.
        const Written stored = TRY(write_record(owners, placed_collection, placed_id, canonical, writer, std::nullopt,
                                                Mode::plain, now, settings_.finance_versions));
        if (stored.verdict != Verdict::store)
            continue;  // the owner's store refused it (a later delete there): the editor keeps theirs
        hooked |= TRY(hook(connection, owners,
                           {owner, placed_collection, placed_id, std::nullopt, stored.text, stored.seq, true}));
        // Comes after the owner's write has been accepted. In the other order, a refusal would
        // leave the record in neither store.
        TRY(own.remove(placed_collection, placed_id, writer, now));
        // The number is the owner's, which number_audience later puts first in the list.
        moved.push_back(Moved{placed_collection, placed_id, stored.seq,
                              TRY(audience(connection, owner, placed_collection, placed_id, &stored.text))});
        if (placed_collection != "tasks")
            continue;
        // The steps the editor made below it go with it.
        for (const Listed& task : TRY(own.live("tasks"))) {
            const json::Value step = json::Value::parse(task.stored.text, nullptr, false);
            if (step.is_object() && step.value("parentId", json::Value()) == json::Value(placed_id))
                queue.emplace_back("tasks", task.id);
        }
    }
    return moved;
}

// The owner always comes first, followed by the viewers. number_audience and tell depend on that
// order. The finance document has no viewers, so its list is the owner alone.
std::expected<std::vector<std::string>, std::string>
Workspace::audience(Connection& connection, const std::string& owner, const std::string& collection,
                    const std::string& id, const std::string* record)
{
    std::vector<std::string> users{owner};
    if (access_ && collection != finance_collection)
        for (std::string& viewer : TRY(access_->viewers(connection, owner, collection, id, record)))
            users.push_back(std::move(viewer));
    return users;
}

// Builds the numbers that tell pairs with `users`. The owner's was already taken by the write
// itself, so it is put in front and only the viewers take new ones. `users` must not be empty, as
// its first entry is read as the owner: owner at 42 and viewers at 7 and 19 give 42, 7, 19.
std::expected<std::vector<std::int64_t>, std::string>
Workspace::number_audience(Connection& connection, const std::vector<std::string>& users, const std::string& collection,
                           const std::string& id, std::int64_t owner_seq)
{
    std::vector<std::int64_t> numbers{owner_seq};
    const std::vector<std::string> viewers(users.begin() + 1, users.end());
    for (std::int64_t number : TRY(number_for_viewers(connection, viewers, users.front(), collection, id)))
        numbers.push_back(number);
    return numbers;
}

// Sends each user a copy of the notice with their own id and number, so the user_id in the
// template may be left empty. If there are fewer numbers than users, the rest keep the template's
// seq.
void Workspace::tell(const std::vector<std::string>& users, const std::vector<std::int64_t>& numbers,
                     const Notice& notice)
{
    for (std::size_t i = 0; i < users.size(); ++i) {
        Notice told = notice;
        told.user_id = users[i];
        if (i < numbers.size())
            told.seq = numbers[i];
        changed_(told);
    }
}

// Runs inside the unit, so the hook's own database work shares its fate and an error from it fails
// the write. The result says whether hooked_unit_committed has anything to announce.
std::expected<bool, std::string> Workspace::hook(Connection& connection, Objects& objects, const StoredWrite& write)
{
    if (!write_hook_.stored)
        return false;
    return write_hook_.stored(connection, objects, write);
}

// The second half of the hook. Callers use it after the unit has succeeded, and it runs once for
// the unit however many records were hooked.
void Workspace::hooked_unit_committed(bool hooked) const
{
    if (hooked && write_hook_.committed)
        write_hook_.committed();
}

std::expected<void, std::string>
Workspace::hold_own(const std::string& user_id,
                    const std::function<std::expected<void, std::string>(Connection&, Objects&)>& work)
{
    // `work` gets the user's objects with the user's row already locked, so what it reads stays
    // valid for what it writes. The unit may be run again, so `work` should keep its effects to
    // the connection and the objects.
    return database_.write_per_user<void>([&](Connection& connection) -> std::expected<void, std::string> {
        TRY(connection.lock_user(user_id));
        auto key = TRY(server_store::user_data_key(connection, vault_, user_id));
        Objects objects(connection, key, user_id);
        return work(connection, objects);
    });
}

std::expected<std::optional<std::string>, std::string>
Workspace::own_record(const std::string& user_id, const std::string& collection, const std::string& id)
{
    return database_.read<std::optional<std::string>>(
        [&](Connection& connection) -> std::expected<std::optional<std::string>, std::string> {
            auto key = TRY(server_store::user_data_key(connection, vault_, user_id));
            Objects objects(connection, key, user_id);
            auto stored = TRY(objects.find(collection, id));
            // A deleted record and one never stored look the same to the caller; an error is
            // reserved for a read that failed.
            if (!stored || stored->deleted)
                return std::nullopt;
            return std::move(stored->text);
        });
}

std::expected<std::vector<std::string>, std::string> Workspace::own_records(const std::string& user_id,
                                                                            const std::string& collection)
{
    return database_.read<std::vector<std::string>>(
        [&](Connection& connection) -> std::expected<std::vector<std::string>, std::string> {
            auto key = TRY(server_store::user_data_key(connection, vault_, user_id));
            Objects objects(connection, key, user_id);
            std::vector<std::string> texts;
            for (Listed& listed : TRY(objects.live(collection)))
                texts.push_back(std::move(listed.stored.text));
            return texts;
        });
}

std::expected<void, std::string> Workspace::write_own(const std::string& user_id, const std::string& collection,
                                                      const std::string& record)
{
    const std::string writer = "assistant";
    // Checked before the unit begins, so an invalid record takes no lock. Its own id becomes the
    // key, which leaves no second id to compare it with.
    auto canonical = TRY(canonical_record(collection, record));
    const std::int64_t now = clock_time::now_millis();
    std::optional<Written> written;
    bool hooked = false;
    TRY(database_.write_per_user<void>([&](Connection& connection) -> std::expected<void, std::string> {
        TRY(connection.lock_user(user_id));
        auto key = TRY(server_store::user_data_key(connection, vault_, user_id));
        Objects objects(connection, key, user_id);
        // Plain mode lets this write replace a live copy whatever its stamp. Only a tombstone that
        // is not older than the edit refuses it, and the caller then still gets success.
        written = TRY(write_record(objects, collection, canonical.id, canonical, writer, std::nullopt, Mode::plain, now,
                                   settings_.finance_versions));
        if (written->verdict == Verdict::store)
            hooked |=
                TRY(hook(connection, objects,
                         {user_id, collection, canonical.id, written->before, written->text, written->seq, false}));
        return {};
    }));
    // The writer's name goes out as the origin, as a client's id does in put. Only the user is
    // told here, with the number the write took.
    if (written && written->verdict == Verdict::store)
        tell({user_id}, {written->seq}, Notice{{}, collection, canonical.id, "upsert", writer, {}});
    hooked_unit_committed(hooked);
    return {};
}

// Reads, changes and writes a record under one lock, so no other write can slip in between. The
// result says whether a live record was found, not whether it changed: it is true as well when
// `change` returns nothing or the same content. As the unit may run again, `change` can be called
// more than once and should depend only on its argument.
std::expected<bool, std::string>
Workspace::revise_own(const std::string& user_id, const std::string& collection, const std::string& id,
                      const std::function<std::optional<std::string>(const std::string& stored)>& change)
{
    const std::string writer = "assistant";
    const std::int64_t now = clock_time::now_millis();
    bool found = false;
    bool hooked = false;
    std::optional<Written> written;
    TRY(database_.write_per_user<void>([&](Connection& connection) -> std::expected<void, std::string> {
        // Cleared so that a second run, which may find the record gone, does not report what the
        // first one saw.
        found = false;
        written.reset();
        TRY(connection.lock_user(user_id));
        auto key = TRY(server_store::user_data_key(connection, vault_, user_id));
        Objects objects(connection, key, user_id);
        auto stored = TRY(objects.find(collection, id));
        if (!stored || stored->deleted)
            return {};
        found = true;
        auto revised = change(stored->text);
        if (!revised)
            return {};
        auto canonical = TRY(canonical_record(collection, *revised));
        // The write below goes under `id`, so a revision naming another id would leave a key and a
        // text that disagree. It is treated as an error and stores nothing.
        if (canonical.id != id)
            return std::unexpected("a revision of " + collection + "/" + id + " names another id");
        written = TRY(write_record(objects, collection, id, canonical, writer, std::nullopt, Mode::plain, now,
                                   settings_.finance_versions));
        if (written->verdict == Verdict::store)
            hooked |= TRY(hook(connection, objects,
                               {user_id, collection, id, written->before, written->text, written->seq, false}));
        return {};
    }));
    if (written && written->verdict == Verdict::store)
        tell({user_id}, {written->seq}, Notice{{}, collection, id, "upsert", writer, {}});
    hooked_unit_committed(hooked);
    return found;
}

// Collects all live records under the name of their collection, on the caller's connection so that
// they belong to the same unit as the rest of the export. Tombstones are left out, as are records
// others share with the user.
std::expected<json::Value, std::string> Workspace::export_collections(Connection& connection,
                                                                      const std::string& user_id) const
{
    auto key = TRY(server_store::user_data_key(connection, vault_, user_id));
    Objects objects(connection, key, user_id);
    json::Value workspace = json::Value::object();
    for (std::string_view name : collection_names()) {
        const std::string collection(name);
        auto live = TRY(objects.live(collection));
        if (collection == finance_collection) {
            // The finance collection is exported as a single object, empty if nothing is stored,
            // where the others become arrays.
            workspace[collection] = live.empty() ? json::Value::object() : json::Value::parse(live.front().stored.text);
            continue;
        }
        json::Value records = json::Value::array();
        for (const Listed& listed : live)
            records.push_back(json::Value::parse(listed.stored.text));
        workspace[collection] = std::move(records);
    }
    return workspace;
}

std::expected<void, std::string> Workspace::prepare()
{
    // Both statements are written with IF NOT EXISTS, so a later start with the table in place
    // does no harm.
    return server_store::create_missing(database_, viewer_feed_tables);
}

std::expected<void, std::string> Workspace::erase_user(Connection& connection, const std::string& user_id)
{
    // Runs on the caller's connection, so that these rows go together with the rest of the
    // account.
    return erase_viewer_feed(connection, user_id);
}

std::expected<void, std::string> Workspace::compact(std::int64_t now)
{
    // In batches of users, each its own transaction, which the other processes compacting
    // at the same time pass over.
    constexpr std::int64_t users_per_batch = 100;
    for (;;) {
        // A finished user has no tombstone older than the limit left, so each round picks others.
        // 250 users take rounds of 100, 100 and 50, and a fourth that claims none ends the loop.
        // Notices go out after each round, so an error in a later one does not hold back those for
        // work already done.
        auto batch = TRY(database_.write_per_user<CompactedBatch>([&](Connection& connection) {
            return compact_tombstones(connection, now - settings_.tombstone_retention_ms, users_per_batch);
        }));
        // The user's open sockets re-read each such collection: a cursor they hold may now be below its horizon.
        for (const Compacted& each : batch.raised)
            changed_(Notice{each.user_id, each.collection, "", "reset", std::nullopt, std::nullopt});
        if (batch.users == 0)
            return {};
    }
}

std::expected<void, std::string> Workspace::expire_every_cursor(std::int64_t now)
{
    // Uses write rather than write_per_user because the statements touch every user's row at once.
    return database_.write<void>(
        [now](Connection& connection) { return server_workspace::expire_every_cursor(connection, now); });
}

}  // namespace server_workspace
