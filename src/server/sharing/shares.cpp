/*
 * Stores shares as rows naming an owner, a root record and a recipient, and works out from those
 * rows who reaches which record. The HTTP handlers authenticate, check the body, then run their
 * work in one database call; the ones that alter an existing share go through change_share, which
 * checks the caller and sends the notices. The workspace-facing methods load the accepted shares
 * of a user and ask Coverage which records each one covers, reading the owner's records with the
 * owner's key. Coverage is computed afresh in each such call and never stored, so moving a record
 * takes effect without touching the shares table.
 */
#include "server/sharing/shares.hpp"

#include <array>
#include <set>

#include "clock/now_millis.hpp"
#include "random_id/uuid.hpp"
#include "result/try.hpp"
#include "server/auth/credentials.hpp"
#include "server/sharing/closure.hpp"
#include "server/store/schema.hpp"
#include "server/store/user_keys.hpp"
#include "server/workspace/collections.hpp"
#include "server/workspace/objects.hpp"
#include "json/form.hpp"

namespace server_sharing {

// One row of the shares table. Owner and recipient are always different accounts, because create
// refuses a share with oneself.
struct Shares::Share {
    std::string id;
    std::string owner_id;
    std::string collection;
    // Id of the root record in the owner's store; what lies beneath it is not recorded here but
    // worked out by Coverage.
    std::string object_id;
    std::string recipient_id;
    // Either editor or viewer. A new share starts as editor, and set_role accepts no other value
    // than these two.
    std::string role;
    std::string status;  // pending, accepted or declined
    std::int64_t created_at = 0;
};

namespace {

namespace asio = boost::asio;
using server_router::answer_outcome;
using server_router::error_response;
using server_router::json_response;
using server_router::Outcome;
using server_router::Response;
using server_store::Connection;
using server_workspace::Notice;
using server_workspace::Objects;
using Share = Shares::Share;

// The statements can run at each start, since they skip what already exists. The first index
// serves lookups by recipient and status, as in shared_with and reach; the second serves those by
// owner, as in shared_roots and viewers. No constraint forbids two rows for the same root and
// recipient: create keeps them apart by looking first, inside its write.
constexpr std::array<std::string_view, 3> tables = {
    "CREATE TABLE IF NOT EXISTS shares (id TEXT PRIMARY KEY, owner_id TEXT NOT NULL, collection TEXT NOT NULL,"
    " object_id TEXT NOT NULL, recipient_id TEXT NOT NULL, role TEXT NOT NULL, status TEXT NOT NULL,"
    " created_at BIGINT NOT NULL, updated_at BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS shares_recipient ON shares (recipient_id, status)",
    "CREATE INDEX IF NOT EXISTS shares_owner ON shares (owner_id, collection, object_id)",
};

// The order matters: load reads these columns by position, 0 for id up to 7 for created_at, so a
// column added or moved here must change there too.
constexpr std::string_view share_columns =
    "id, owner_id, collection, object_id, recipient_id, role, status, created_at";

struct CreateBody {
    std::string collection;
    std::string objectId;
    std::string recipientEmail;

    static constexpr auto json_form =
        json::record<CreateBody>("ShareRequest", json::required("collection", &CreateBody::collection),
                                 json::required("objectId", &CreateBody::objectId),
                                 json::required("recipientEmail", &CreateBody::recipientEmail));
};

// The form asks just for a string; set_role checks which values are allowed.
struct RoleBody {
    std::string role;
    static constexpr auto json_form = json::record<RoleBody>("ShareRole", json::required("role", &RoleBody::role));
};

struct ActionBody {
    std::string action;
    static constexpr auto json_form =
        json::record<ActionBody>("ShareAnswer", json::required("action", &ActionBody::action));
};

// Reads the shares matching a condition, oldest first, with the id settling equal times. That
// order decides which share wins when two cover the same record, in shared_with and reach. The
// condition is pasted into the SQL as it stands, so callers pass fixed text and put every value in
// params.
std::expected<std::vector<Share>, std::string> load(Connection& connection, std::string_view where,
                                                    const server_store::Params& params)
{
    auto rows = TRY(connection.query("SELECT " + std::string(share_columns) + " FROM shares WHERE " +
                                         std::string(where) + " ORDER BY created_at, id",
                                     params));
    std::vector<Share> shares;
    for (const server_store::Row& row : rows)
        shares.push_back(Share{row.text(0), row.text(1), row.text(2), row.text(3), row.text(4), row.text(5),
                               row.text(6), row.integer(7)});
    return shares;
}

// An unknown id is an empty optional, not an error; the error side is kept for database failures.
std::expected<std::optional<Share>, std::string> load_one(Connection& connection, const std::string& id)
{
    auto shares = TRY(load(connection, "id = ?1", {id}));
    if (shares.empty())
        return std::nullopt;
    return shares.front();
}

// {id, email, displayName}, or null for an account that is gone.
std::expected<json::Value, std::string> person(Connection& connection, const std::string& user_id)
{
    auto rows = TRY(connection.query("SELECT id, email, display_name FROM users WHERE id = ?1", {user_id}));
    if (rows.empty())
        return json::Value();
    // An account without a display name gets an explicit null, which write_invitation relies on to
    // fall back to the e-mail.
    return json::Value{{"id", rows[0].text(0)},
                       {"email", rows[0].text(1)},
                       {"displayName", rows[0].is_null(2) ? json::Value() : json::Value(rows[0].text(2))}};
}

std::expected<json::Value, std::string> share_view(Connection& connection, const Share& share)
{
    return json::Value{{"id", share.id},
                       {"collection", share.collection},
                       {"objectId", share.object_id},
                       {"owner", TRY(person(connection, share.owner_id))},
                       {"recipient", TRY(person(connection, share.recipient_id))},
                       {"role", share.role},
                       {"status", share.status},
                       {"createdAt", share.created_at}};
}

// The keys merged into an owner's record before a recipient sees it. shared_with and reach both
// use this, so a record looks the same whether it was listed or written.
std::expected<json::Value, std::string> share_fields(Connection& connection, const Share& share)
{
    return json::Value{
        {"share", {{"id", share.id}, {"role", share.role}, {"owner", TRY(person(connection, share.owner_id))}}},
        {"ownerId", share.owner_id}};
}

// A cheap test by collection alone. Callers make it before asking Coverage, which has to open and
// read the owner's records.
bool reaches(const Share& share, const std::string& collection)
{
    const auto& reached = reached_collections(share.collection);
    return std::find(reached.begin(), reached.end(), collection) != reached.end();
}

// The share's coverage, read from its owner's records.
class Coverage {
public:
    Coverage(Connection& connection, const server_store::Vault& vault)
        : connection_(connection)
        , vault_(vault)
    {
    }

    // The result is a pointer because std::expected cannot hold a reference. It points into
    // cache_, whose map nodes do not move when others are added, so it stays valid until the
    // Coverage is destroyed.
    std::expected<const Members*, std::string> of(const Share& share)
    {
        // The newline keeps collection and id apart within one string: task 42 of owner A is
        // stored under A and "tasks\n42".
        auto key = std::make_pair(share.owner_id, share.collection + "\n" + share.object_id);
        if (auto found = cache_.find(key); found != cache_.end())
            return &found->second;
        Objects* objects = TRY(objects_of(share.owner_id));
        auto members = TRY(members_of(*objects, share.collection, share.object_id));
        return &cache_.emplace(key, std::move(members)).first->second;
    }

    // Opens an owner's store with that owner's data key, once per owner. The pointer belongs to
    // this object and must not outlive it.
    std::expected<Objects*, std::string> objects_of(const std::string& owner)
    {
        if (auto found = objects_.find(owner); found != objects_.end())
            return found->second->objects.get();
        auto holder = std::make_unique<Holder>();
        holder->key = TRY(server_store::user_data_key(connection_, vault_, owner));
        holder->objects = std::make_unique<Objects>(connection_, holder->key, owner);
        Objects* objects = holder->objects.get();
        objects_.emplace(owner, std::move(holder));
        return objects;
    }

private:
    // Kept on the heap so that the key has a fixed address for as long as the Objects built from
    // it exists. The key is declared first, so it is destroyed last.
    struct Holder {
        server_store::Key key{};
        std::unique_ptr<Objects> objects;
    };
    Connection& connection_;
    const server_store::Vault& vault_;
    std::map<std::string, std::unique_ptr<Holder>> objects_;
    std::map<std::pair<std::string, std::string>, Members> cache_;
};

// Folders carry their title under "name", the other collections under "title". Parsing is told not
// to throw, so unreadable text, a missing key or a value that is not a string all give an empty
// title instead of failing the share.
std::string title_of(const std::string& collection, const std::string& text)
{
    auto record = json::Value::parse(text, nullptr, false);
    const char* key = collection == "folders" ? "name" : "title";
    return record.is_object() && record.contains(key) && record[key].is_string() ? record[key].get<std::string>()
                                                                                 : std::string();
}

// The word shown to people, in which a folder is a project. kind_prefix keeps "folder" for the
// notification's kind, so a shared folder gives "folder_share_invite" with the text "shared a
// project with you".
std::string noun_of(const std::string& collection)
{
    return collection == "tasks" ? "task" : collection == "notes" ? "note" : "project";
}

std::string kind_prefix(const std::string& collection)
{
    return collection == "tasks" ? "task" : collection == "notes" ? "note" : "folder";
}

// The invitation, among the recipient's notifications.
std::expected<std::int64_t, std::string> write_invitation(Connection& connection, const server_store::Vault& vault,
                                                          const Share& share, const json::Value& owner,
                                                          const std::string& title, std::int64_t now)
{
    // The owner must be the object that person builds, not its null, as the e-mail is read from it
    // when there is no display name.
    std::string name =
        owner["displayName"].is_string() ? owner["displayName"].get<std::string>() : owner["email"].get<std::string>();
    // The id is derived from the share's, and create builds the same string for its notice; the
    // two must stay alike for the notice to name this record.
    json::Value notification = {{"id", "share-invite-" + share.id},
                                {"kind", kind_prefix(share.collection) + "_share_invite"},
                                {"title", name + " shared a " + noun_of(share.collection) + " with you"},
                                {"body", title},
                                {"source", {{"kind", "share"}, {"id", share.id}}},
                                {"read", false},
                                {"createdAt", now},
                                {"updatedAt", now}};
    auto record = TRY(server_workspace::canonical_record("notifications", notification.dump()));
    // The notification belongs to the recipient's records, so it is written with the recipient's
    // key, not the sharer's.
    auto key = TRY(server_store::user_data_key(connection, vault, share.recipient_id));
    Objects objects(connection, key, share.recipient_id);
    return objects.put("notifications", record.id, server_workspace::Incoming{record.text, now, now, "", std::nullopt},
                       now);
}

Response no_such_share() { return error_response(404, "not_found", "There is no such share."); }

}  // namespace

Shares::Shares(server_store::Database& database, const server_store::Vault& vault, server_auth::Accounts& accounts,
               std::function<void(const Notice&)> changed)
    : database_(database)
    , vault_(vault)
    , accounts_(accounts)
    , changed_(std::move(changed))
{
}

std::expected<void, std::string> Shares::prepare() { return server_store::create_missing(database_, tables); }

// Works on the caller's connection, so the rows go together with the rest of the account's
// deletion. It sends no notices.
std::expected<void, std::string> Shares::erase_user(server_store::Connection& connection, const std::string& user_id)
{
    TRY(connection.execute("DELETE FROM shares WHERE owner_id = ?1 OR recipient_id = ?1", {user_id}));
    return {};
}

// The {} in a path becomes captures.at(0) in the handlers, the share's id.
void Shares::add_routes(server_router::Router& router)
{
    router.add("POST", "/v1/shares", server_router::member_endpoint(this, &Shares::create));
    router.add("GET", "/v1/shares", server_router::member_endpoint(this, &Shares::list));
    router.add("PATCH", "/v1/shares/{}", server_router::member_endpoint(this, &Shares::set_role));
    router.add("DELETE", "/v1/shares/{}", server_router::member_endpoint(this, &Shares::remove));
    router.add("POST", "/v1/shares/{}/respond", server_router::member_endpoint(this, &Shares::respond));
}

// The collections follow from the share's own fields, not from its row, so this also works after
// the row is deleted. The id is left empty because a reset concerns a whole collection, not one
// record.
void Shares::tell_recipient(const Share& share)
{
    for (const std::string& collection : reached_collections(share.collection))
        changed_(Notice{share.recipient_id, collection, "", "reset", std::nullopt, std::nullopt});
}

// Sent as an upsert of the root although the root's stored record was not written: what changed is
// the list that shared_roots gives for it.
void Shares::tell_owner(const Share& share)
{
    changed_(Notice{share.owner_id, share.collection, share.object_id, "upsert", std::nullopt, std::nullopt});
}

asio::awaitable<server_router::Answer> Shares::create(const server_router::Request& request,
                                                      const server_router::Captures&)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    auto body = server_router::read_body<CreateBody>(request);
    if (!body)
        co_return Answer{body.error(), {}};
    if (!is_shareable(body->collection))
        co_return Answer{error_response(400, "invalid_collection", "Only tasks, notes and projects can be shared."),
                         {}};
    auto email = server_auth::read_email(body->recipientEmail);
    if (!email)
        co_return Answer{error_response(400, "invalid_email", email.error()), {}};
    // Taken once, so that the share's row, its view and the invitation all carry the same time.
    const std::int64_t now = clock_time::now_millis();
    // Filled inside the write and read after it, so that notices go out once the write has
    // finished. Both stay empty when the request is refused or the share already exists.
    std::optional<Share> made;
    std::optional<std::int64_t> invitation_seq;
    auto outcome = database_.write<Response>([&](Connection& connection) -> Outcome {
        auto recipients = TRY(connection.query("SELECT id FROM users WHERE email_folded = ?1", {email->folded}));
        if (recipients.empty())
            return error_response(404, "no_account", "There is no Zintra account with that e-mail on this server.");
        const std::string recipient = recipients[0].text(0);
        if (recipient == principal->user_id)
            return error_response(400, "own_account", "You cannot share something with yourself.");
        // The root is looked up in the caller's own store, under the caller's key, which is what
        // makes the caller the owner of the share.
        auto key = TRY(server_store::user_data_key(connection, vault_, principal->user_id));
        Objects objects(connection, key, principal->user_id);
        auto root = TRY(objects.find(body->collection, body->objectId));
        if (!root || root->deleted)
            return error_response(404, "not_found",
                                  "That " + noun_of(body->collection) + " hasn't synced to the backend yet.");
        // Asking again is harmless: the existing share is returned with 200, whatever its status,
        // with no second row, invitation or notice. The check sits in the same write as the
        // insert, so the two cannot be separated by another write.
        auto existing =
            TRY(load(connection, "owner_id = ?1 AND collection = ?2 AND object_id = ?3 AND recipient_id = ?4",
                     {principal->user_id, body->collection, body->objectId, recipient}));
        if (!existing.empty())
            return json_response(200, TRY(share_view(connection, existing.front())).dump());
        Share share{TRY(random_id::new_uuid()),
                    principal->user_id,
                    body->collection,
                    body->objectId,
                    recipient,
                    "editor",
                    "pending",
                    now};
        // The eighth parameter is used twice, so updated_at starts equal to created_at.
        TRY(connection.execute("INSERT INTO shares (id, owner_id, collection, object_id, recipient_id, role, status,"
                               " created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
                               {share.id, share.owner_id, share.collection, share.object_id, share.recipient_id,
                                share.role, share.status, now}));
        // Built before the invitation because its owner object supplies the name the invitation
        // shows.
        auto view = TRY(share_view(connection, share));
        invitation_seq = TRY(
            write_invitation(connection, vault_, share, view["owner"], title_of(share.collection, root->text), now));
        made = share;
        return json_response(201, view.dump());
    });
    // Both tests are needed: made can be set and the write still fail afterwards. The recipient is
    // told of the notification alone, since a pending share does not yet put records in their
    // lists; the owner is told because shared_roots already shows pending shares.
    if (outcome && made) {
        changed_(Notice{made->recipient_id, "notifications", "share-invite-" + made->id, "upsert", std::nullopt,
                        invitation_seq});
        tell_owner(*made);
    }
    co_return answer_outcome(outcome);
}

asio::awaitable<server_router::Answer> Shares::list(const server_router::Request& request,
                                                    const server_router::Captures&)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    auto collection = server_router::query_value(request, "collection");
    co_return answer_outcome(database_.read<Response>([&](Connection& connection) -> Outcome {
        // Gives shares made and received, in any status. The parentheses matter: AND binds tighter
        // than OR, so without them the collection would filter the received shares and let all the
        // made ones through.
        auto shares = collection ? TRY(load(connection, "(owner_id = ?1 OR recipient_id = ?1) AND collection = ?2",
                                            {principal->user_id, *collection}))
                                 : TRY(load(connection, "owner_id = ?1 OR recipient_id = ?1", {principal->user_id}));
        json::Value list = json::Value::array();
        for (const Share& share : shares)
            list.push_back(TRY(share_view(connection, share)));
        return json_response(200, list.dump());
    }));
}

// The callback edits the Share in place as well as the row, so the notices and the answer see the
// new values. It must check for itself which party may act, since both owner and recipient get
// this far.
server_router::Outcome Shares::change_share(const server_auth::Principal& principal, const std::string& share_id,
                                            const Change& change)
{
    std::optional<Share> changed;
    auto outcome = database_.write<Response>([&](Connection& connection) -> Outcome {
        auto share = TRY(load_one(connection, share_id));
        // A stranger gets the same 404 as for an unknown id, so the answer does not reveal that
        // the share exists.
        if (!share || (share->owner_id != principal.user_id && share->recipient_id != principal.user_id))
            return no_such_share();
        auto answer = TRY(change(connection, *share));
        // A refusal is also a successful Outcome, so the status decides: a 403 from the callback
        // leaves changed empty and nobody is notified, while a 200 copies the share for the
        // notices below.
        if (answer.status < 300)
            changed = share;
        return answer;
    });
    if (outcome && changed) {
        tell_recipient(*changed);
        tell_owner(*changed);
    }
    return outcome;
}

asio::awaitable<server_router::Answer> Shares::set_role(const server_router::Request& request,
                                                        const server_router::Captures& captures)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    auto body = server_router::read_body<RoleBody>(request);
    if (!body)
        co_return Answer{body.error(), {}};
    if (body->role != "editor" && body->role != "viewer")
        co_return Answer{error_response(400, "invalid_role", "A share's role is \"editor\" or \"viewer\"."), {}};
    co_return answer_outcome(
        change_share(*principal, captures.at(0), [&](Connection& connection, Share& share) -> Outcome {
            if (share.owner_id != principal->user_id)
                return error_response(403, "forbidden", "Only the owner can change who may edit this.");
            // Set on the object too, because share_view below reads it and not the row.
            share.role = body->role;
            TRY(connection.execute("UPDATE shares SET role = ?2, updated_at = ?3 WHERE id = ?1",
                                   {share.id, share.role, clock_time::now_millis()}));
            return json_response(200, TRY(share_view(connection, share)).dump());
        }));
}

asio::awaitable<server_router::Answer> Shares::remove(const server_router::Request& request,
                                                      const server_router::Captures& captures)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    // The owner revokes, the recipient leaves: either way the share is gone.
    co_return answer_outcome(
        change_share(*principal, captures.at(0), [](Connection& connection, Share& share) -> Outcome {
            TRY(connection.execute("DELETE FROM shares WHERE id = ?1", {share.id}));
            return json_response(200, json::Value{{"deleted", true}}.dump());
        }));
}

asio::awaitable<server_router::Answer> Shares::respond(const server_router::Request& request,
                                                       const server_router::Captures& captures)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    auto body = server_router::read_body<ActionBody>(request);
    if (!body)
        co_return Answer{body.error(), {}};
    if (body->action != "accept" && body->action != "decline")
        co_return Answer{error_response(400, "invalid_action", "The answer is \"accept\" or \"decline\"."), {}};
    co_return answer_outcome(
        change_share(*principal, captures.at(0), [&](Connection& connection, Share& share) -> Outcome {
            if (share.recipient_id != principal->user_id)
                return error_response(403, "forbidden", "Only the person invited can answer this share.");
            // The earlier status is not consulted, so an accepted share can later be declined.
            // Declining keeps the row, but the lookups for accepted shares no longer find it and
            // shared_roots leaves it out.
            share.status = body->action == "accept" ? "accepted" : "declined";
            TRY(connection.execute("UPDATE shares SET status = ?2, updated_at = ?3 WHERE id = ?1",
                                   {share.id, share.status, clock_time::now_millis()}));
            return json_response(200, TRY(share_view(connection, share)).dump());
        }));
}

// Gathers the records of one collection that the viewer reaches, each with its share fields and
// owner. For a task shared directly and also through a shared folder, the task appears once, with
// the fields of the older share.
std::expected<std::vector<server_workspace::SharedRecord>, std::string>
Shares::shared_with(Connection& connection, const std::string& viewer, const std::string& collection)
{
    std::vector<server_workspace::SharedRecord> records;
    std::set<std::string> seen;
    Coverage coverage(connection, vault_);
    for (const Share& share : TRY(load(connection, "recipient_id = ?1 AND status = 'accepted'", {viewer}))) {
        if (!reaches(share, collection))
            continue;
        const Members* members = TRY(coverage.of(share));
        auto ids = members->find(collection);
        if (ids == members->end())
            continue;
        Objects* objects = TRY(coverage.objects_of(share.owner_id));
        const json::Value fields = TRY(share_fields(connection, share));
        for (const std::string& id : ids->second) {
            // Marked before the record is read, so the first share covering an id settles it.
            // reach goes through the shares in the same order, which keeps the role shown here in
            // line with the one it grants.
            if (!seen.insert(id).second)
                continue;
            // An id among the members may have no live record behind it; such ids are left out,
            // not reported as errors.
            auto stored = TRY(objects->find(collection, id));
            if (!stored || stored->deleted)
                continue;
            json::Value record = json::Value::parse(stored->text);
            // Overwrites keys of the same name, so "share" and "ownerId" come from the share even
            // if the owner's record has its own.
            record.update(fields);
            records.push_back({id, record.dump(), share.owner_id});
        }
    }
    return records;
}

// Maps each shared root's id to an array of its recipients. A note shared with two people gives
// one entry holding two objects; a root without shares has no entry. Pending shares are included,
// so the owner sees invitations still unanswered.
std::expected<std::map<std::string, json::Value>, std::string>
Shares::shared_roots(Connection& connection, const std::string& owner, const std::string& collection)
{
    std::map<std::string, json::Value> roots;
    // Other collections cannot hold a root, so the query is spared.
    if (!is_shareable(collection))
        return roots;
    for (const Share& share :
         TRY(load(connection, "owner_id = ?1 AND collection = ?2 AND status <> 'declined'", {owner, collection}))) {
        json::Value recipient = TRY(person(connection, share.recipient_id));
        if (recipient.is_null())
            continue;
        // The first recipient of a root creates its array; later ones find it and append.
        auto& list = roots.try_emplace(share.object_id, json::Value::array()).first->second;
        list.push_back({{"shareId", share.id},
                        {"userId", share.recipient_id},
                        {"email", recipient["email"]},
                        {"displayName", recipient["displayName"]},
                        {"role", share.role},
                        {"status", share.status}});
    }
    return roots;
}

// Finds the share that lets a user at a record, and returns its owner, role and fields; an empty
// optional means no accepted share reaches it. When several do, the oldest wins, so an older
// viewer share prevails over a newer editor one.
std::expected<std::optional<server_workspace::Grant>, std::string>
Shares::reach(Connection& connection, const std::string& user, const std::string& collection, const std::string& id,
              const std::string* record)
{
    Coverage coverage(connection, vault_);
    // Text that does not parse gives a discarded value instead of an exception, and no text gives
    // null.
    const json::Value parsed = record ? json::Value::parse(*record, nullptr, false) : json::Value();
    for (const Share& share : TRY(load(connection, "recipient_id = ?1 AND status = 'accepted'", {user}))) {
        if (!reaches(share, collection))
            continue;
        const Members* members = TRY(coverage.of(share));
        // The first test is for records the share already covers, the second for one that is only
        // now placing itself there, such as a new step whose parent is a shared task.
        if (covers(*members, collection, id) || joins(*members, share.collection, share.object_id, collection, parsed))
            return server_workspace::Grant{share.owner_id, share.role, TRY(share_fields(connection, share))};
    }
    return std::nullopt;
}

// The counterpart of reach from the owner's side: which recipients see a given record. It uses the
// same two tests, so both agree on what a share covers.
std::expected<std::vector<std::string>, std::string> Shares::viewers(Connection& connection, const std::string& owner,
                                                                     const std::string& collection,
                                                                     const std::string& id, const std::string* record)
{
    std::vector<std::string> viewers;
    Coverage coverage(connection, vault_);
    const json::Value parsed = record ? json::Value::parse(*record, nullptr, false) : json::Value();
    for (const Share& share : TRY(load(connection, "owner_id = ?1 AND status = 'accepted'", {owner}))) {
        // A recipient already listed through another share is skipped before coverage is computed,
        // which keeps the result free of duplicates and saves the reading.
        if (!reaches(share, collection) ||
            std::find(viewers.begin(), viewers.end(), share.recipient_id) != viewers.end())
            continue;
        const Members* members = TRY(coverage.of(share));
        if (covers(*members, collection, id) || joins(*members, share.collection, share.object_id, collection, parsed))
            viewers.push_back(share.recipient_id);
    }
    return viewers;
}

std::vector<std::pair<std::string, std::string>> Shares::placed_by(const std::string& collection,
                                                                   const json::Value& record)
{
    return placed_records(collection, record);
}

// Applies to the root of a share, in any status. For a record merely covered by one, such as a
// step of a shared task, it returns false and changes nothing.
std::expected<bool, std::string> Shares::leave(Connection& connection, const std::string& user,
                                               const std::string& collection, const std::string& id)
{
    // Loaded before the delete, because the notices need the owners and collections of the rows
    // about to go.
    auto left =
        TRY(load(connection, "recipient_id = ?1 AND collection = ?2 AND object_id = ?3", {user, collection, id}));
    if (left.empty())
        return false;
    TRY(connection.execute("DELETE FROM shares WHERE recipient_id = ?1 AND collection = ?2 AND object_id = ?3",
                           {user, collection, id}));
    // The database's lock is held until the commit, so these notices cannot be read before it.
    for (const Share& share : left) {
        tell_recipient(share);
        tell_owner(share);
    }
    return true;
}

}  // namespace server_sharing
