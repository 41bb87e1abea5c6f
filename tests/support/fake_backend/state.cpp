/*
 * Answers HTTP requests from in-memory maps, standing in for a server with accounts, sessions and
 * a synced workspace. A request enters through `handle`, which lets `outcome_of` record it, apply
 * a scripted fault, and pick either a route added by a test or the built-in `route_request`.
 * Workspace writes meet in `store`, which updates the current objects and the per-collection
 * change feeds together. The test-side methods change the same maps, so their effect shows in the
 * next request. The mutex is not recursive: the entry points take it, and the route handlers and
 * helpers beneath them rely on it being held already.
 */
#include "fake_backend/state.hpp"

#include "fake_backend/paths.hpp"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>
#include <ranges>

namespace fake_backend {
namespace {

Reply json_reply(unsigned status, const json::Value& body) { return Reply{status, body.dump(), "application/json"}; }

Reply error_reply(unsigned status, std::string_view message)
{
    return json_reply(status, json::Value{{"error", {{"message", message}}}});
}

// The finance document is one object, "root", with the stamp of its version
// (the sequence number it was stored under) in `x-updated-at`; a user who
// never stored one reads "{}", stamped 0.
constexpr std::string_view finance_collection = "finance";

// Takes the reply by value, so the same call can stamp a fresh reply or a moved-in conflict reply.
Reply with_finance_stamp(Reply reply, std::int64_t seq)
{
    reply.headers.push_back({"x-updated-at", std::to_string(seq)});
    return reply;
}

Reply unauthorized() { return error_reply(401, "Unauthorized"); }

// Parsing with exceptions turned off yields a discarded value for malformed or empty text, which
// becomes nullopt here. Any valid JSON passes, even a bare number or null, so callers that need an
// object must check for one.
std::optional<json::Value> parse_body(const RecordedRequest& request)
{
    auto value = json::Value::parse(request.body, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// A missing key, a value of another type and a body that is not an object all give nullopt. The
// `contains` test has to come first, since `[]` on a const JSON value must not be used with an
// absent key.
std::optional<std::string> string_member(const json::Value& body, const char* key)
{
    if (!body.is_object() || !body.contains(key) || !body[key].is_string())
        return std::nullopt;
    return body[key].get<std::string>();
}

// Accepts the text only when the whole of it is one number in range: "12" gives 12 and "-3" gives
// -3, while "", "12a" and "+5" give nullopt.
std::optional<std::int64_t> parse_int(std::string_view text)
{
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// `substr` clamps to the text's length, so a text shorter than the prefix compares unequal, and an
// empty prefix matches every text.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

// --- the request side -------------------------------------------------------

Outcome FakeBackend::State::handle(const RecordedRequest& request)
{
    // The route has already changed the state when the hook runs, but the reply has not yet been
    // handed back to the caller.
    auto outcome = outcome_of(request);
    AnswerHook hook;
    std::size_t index = 0;
    {
        std::lock_guard lock(mutex_);
        hook = answer_hook_;
        // Read after the request was recorded, so the first request on a fresh backend gives the
        // hook index 1, not 0.
        index = requests_.size();
        if (hook) {
            // Counted under the same lock that copied the hook, so `while_answering` cannot slip
            // in between and miss a hook that is about to run.
            ++hooks_running_;
            hook_thread_ = std::this_thread::get_id();
        }
    }
    if (hook) {
        // Runs without the lock, so that the hook may call the backend's own methods, which take
        // it.
        hook(index, request);
        std::lock_guard lock(mutex_);
        --hooks_running_;
        hooks_returned_.notify_all();
    }
    return outcome;
}

// Returns once no request runs the old hook, so that a test may end what the
// hook refers to: a request the program sends while its test is being taken
// down would otherwise run the hook on parts already destroyed.
void FakeBackend::State::while_answering(AnswerHook hook)
{
    std::unique_lock lock(mutex_);
    answer_hook_ = std::move(hook);
    // A hook may replace itself: waiting on its own thread would wait for its own return and never
    // end. For other threads the wait releases the mutex, which `handle` needs to count the hook
    // down.
    if (hook_thread_ != std::this_thread::get_id())
        hooks_returned_.wait(lock, [this] { return hooks_running_ == 0; });
}

// Settles what happens to one request: a plain fault replaces the routing altogether, while one
// with `then_route` lends just its delay, drop and held answer to whatever the route returns.
Outcome FakeBackend::State::outcome_of(const RecordedRequest& request)
{
    std::optional<Route> custom;
    std::optional<std::string> user;
    std::chrono::milliseconds delay{0};
    bool drop = false;
    std::shared_ptr<HeldAnswer> held;
    {
        std::lock_guard lock(mutex_);
        // Recorded ahead of the fault check, so requests that end in a fault are counted too.
        requests_.push_back(request);
        if (auto fault = take_fault(request.path)) {
            if (!fault->then_route)
                return *fault;
            delay = fault->delay;
            drop = fault->drop;
            held = fault->held;
        }
        // Searched from the newest route back, so a later route overrides an earlier one for the
        // same method and prefix, and any added route overrides the built-in ones.
        for (auto route = routes_.rbegin(); route != routes_.rend(); ++route) {
            if (route->method == request.method && starts_with(request.path, route->path_prefix)) {
                // Copied, because `routes_` may change once the lock is released and the handler
                // runs.
                custom = *route;
                // Looked up while the lock is held, since it reads the token and account maps. An
                // added route is called even when no user is authorised; it then receives nullopt
                // and decides for itself.
                user = authorised_user(request);
                break;
            }
        }
        if (!custom) {
            auto outcome = route_request(request);
            // Just these three fields are overwritten, so a chat stream set by the route survives.
            outcome.delay = delay;
            outcome.drop = drop;
            outcome.held = held;
            return outcome;
        }
    }
    // Added routes run outside the lock so that they may call back into the backend.
    Outcome outcome{custom->handler(request, user)};
    outcome.delay = delay;
    outcome.drop = drop;
    outcome.held = held;
    return outcome;
}

// The oldest fault whose prefix matches is used, whatever the request's method. With a count of 2,
// the first match leaves 1 and the second leaves 0 and removes it; a count of 0 or less still
// serves once.
std::optional<Outcome> FakeBackend::State::take_fault(const std::string& path)
{
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!starts_with(path, it->path_prefix))
            continue;
        // Copied before the erase below, which destroys the entry.
        Outcome outcome = it->outcome;
        if (--it->remaining <= 0)
            faults_.erase(it);
        return outcome;
    }
    return std::nullopt;
}

// Gives the user behind the bearer token, or nullopt if the token is unknown, revoked, expired or
// belongs to a deleted account. Expiry is judged by the fake clock `now_ms_`, and a token is
// already expired at the exact millisecond of `expires_at`.
std::optional<std::string> FakeBackend::State::authorised_user(const RecordedRequest& request) const
{
    auto header = request.header("authorization");
    if (!header || !starts_with(*header, "Bearer "))
        return std::nullopt;
    // 7 is the length of "Bearer ", so the rest is the token itself.
    auto grant = access_.find(header->substr(7));
    if (grant == access_.end() || grant->second.revoked || grant->second.expires_at <= now_ms_)
        return std::nullopt;
    if (!accounts_.contains(grant->second.user_id))
        return std::nullopt;
    return grant->second.user_id;
}

// Sign-in, registration and refresh come before the authorisation check because their callers hold
// no valid access token yet. Everything below answers 401 without one, even for paths that do not
// exist.
Outcome FakeBackend::State::route_request(const RecordedRequest& request)
{
    const auto& path = request.path;
    const auto& method = request.method;
    if (method == "POST" && path == "/v1/auth/login")
        return {auth_sign_in(request, false)};
    if (method == "POST" && path == "/v1/auth/register")
        return {auth_sign_in(request, true)};
    if (method == "POST" && path == "/v1/auth/refresh")
        return {auth_refresh(request)};

    auto user = authorised_user(request);
    if (!user)
        return {unauthorized()};
    if (method == "GET" && path == "/v1/me")
        return {me(*user, request)};
    if (method == "GET" && path == "/v1/auth/account/export")
        return {export_account(*user)};
    // An empty result means the request is not a chat one, and routing goes on.
    if (auto chat = ai_chat(request))
        return *chat;
    if (starts_with(path, "/v1/workspace/")) {
        auto segments = path_segments(path);
        // Drops "v1" and "workspace", so that "/v1/workspace/notes/abc" reaches `workspace` as
        // "notes" and "abc".
        segments.erase(segments.begin(), segments.begin() + 2);
        return {workspace(*user, request, segments)};
    }
    if (method == "POST" && starts_with(path, "/v1/auth/")) {
        auto body = parse_body(request);
        // Checked once here for the four handlers below, which index the body as an object without
        // testing it again. An unknown POST path under this prefix gets 400 for a bad body and 404
        // otherwise.
        if (!body || !body->is_object())
            return {error_reply(400, "Body must be a JSON object")};
        if (path == "/v1/auth/change-password")
            return {change_password(*user, *body)};
        if (path == "/v1/auth/change-email")
            return {change_email(*user, *body)};
        if (path == "/v1/auth/change-profile")
            return {change_profile(*user, *body)};
        if (path == "/v1/auth/delete-account")
            return {delete_account(*user, *body)};
    }
    return {error_reply(404, "Not found")};
}

// --- accounts ---------------------------------------------------------------

std::string FakeBackend::State::next_token(std::string_view kind)
{
    auto id = next_id_++;
    return fmt::format("{}-{}-{:08x}", kind, id, static_cast<std::uint32_t>(id * 2654435761u));
}

// Absent names and avatars are sent as null, so the keys are present in every reply.
json::Value FakeBackend::State::user_json(const Account& account) const
{
    auto optional = [](const std::optional<std::string>& text) {
        return text ? json::Value(*text) : json::Value(nullptr);
    };
    return {{"id", account.id},
            {"email", account.email},
            {"displayName", optional(account.display_name)},
            {"avatarUrl", optional(account.avatar_url)}};
}

// Issues a new access and refresh token pair and builds the reply that sign-in, refresh and
// `issue_session` share. The account must exist, as `accounts_.at` throws otherwise. With the
// starting clock and lifetime, the access token expires at 1'700'003'600'000.
json::Value FakeBackend::State::session_reply(const std::string& user_id, const Device& device)
{
    auto access = next_token("access");
    auto refresh = next_token("refresh");
    access_[access] = AccessGrant{user_id, device, now_ms_ + access_lifetime_ms_};
    refresh_[refresh] = RefreshGrant{user_id, device};
    json::Value device_json = {{"id", device.id}, {"name", device.name}};
    device_json["platform"] = device.platform ? json::Value(*device.platform) : json::Value(nullptr);
    return {{"accessToken", access},
            {"refreshToken", refresh},
            {"accessTokenExpiresAt", fmt::format("{}", now_ms_ + access_lifetime_ms_)},
            {"refreshTokenExpiresAt", fmt::format("{}", now_ms_ + 30LL * 24 * 3'600'000)},
            {"user", user_json(accounts_.at(user_id))},
            {"device", device_json}};
}

Reply FakeBackend::State::auth_sign_in(const RecordedRequest& request, bool registering)
{
    auto body = parse_body(request);
    if (!body)
        return error_reply(400, "Body must be JSON");
    auto email = string_member(*body, "email");
    auto password = string_member(*body, "password");
    auto device_name = string_member(*body, "deviceName");
    if (!email || !password || !device_name)
        return error_reply(400, "email, password and deviceName are required");
    // The device id is drawn before the account is checked, so a refused attempt uses one up too.
    // Registering on a fresh backend gives device-1, user-2, then tokens numbered 3 and 4.
    Device device{fmt::format("device-{}", next_id_++), *device_name, string_member(*body, "devicePlatform")};

    // Accounts are keyed by id, so an email needs a scan; the comparison is exact, including case.
    auto existing = std::find_if(accounts_.begin(), accounts_.end(),
                                 [&](const auto& entry) { return entry.second.email == *email; });
    if (registering) {
        if (existing != accounts_.end())
            return error_reply(409, "Email already registered");
        auto id = fmt::format("user-{}", next_id_++);
        accounts_[id] = Account{id, *email, *password, string_member(*body, "displayName"), std::nullopt};
        return json_reply(200, session_reply(id, device));
    }
    if (existing == accounts_.end() || existing->second.password != *password)
        return error_reply(401, "Invalid email or password");
    return json_reply(200, session_reply(existing->first, device));
}

// Trades a refresh token for a new pair on the same user and device. The earlier access token is
// left alone and stays usable until it expires or is revoked.
Reply FakeBackend::State::auth_refresh(const RecordedRequest& request)
{
    auto body = parse_body(request);
    auto token = body ? string_member(*body, "refreshToken") : std::nullopt;
    if (!token)
        return error_reply(400, "refreshToken is required");
    auto grant = refresh_.find(*token);
    if (grant == refresh_.end() || !accounts_.contains(grant->second.user_id))
        return error_reply(401, "Refresh token is not valid");
    // Refresh tokens rotate: the one just used is spent.
    auto old = grant->second;
    refresh_.erase(grant);
    return json_reply(200, session_reply(old.user_id, old.device));
}

Reply FakeBackend::State::me(const std::string& user_id, const RecordedRequest& request)
{
    // Neither the header nor the lookup can fail here: `authorised_user` has just accepted this
    // same token under the same lock.
    const auto& grant = access_.at(request.header("authorization")->substr(7));
    json::Value device = {{"id", grant.device.id}, {"name", grant.device.name}};
    device["platform"] = grant.device.platform ? json::Value(*grant.device.platform) : json::Value(nullptr);
    return json_reply(200, {{"user", user_json(accounts_.at(user_id))}, {"device", device}});
}

// The current password is checked before the new one's length, so a wrong password gives 403 even
// when the new one is short. Existing sessions stay valid.
Reply FakeBackend::State::change_password(const std::string& user_id, const json::Value& body)
{
    auto current = string_member(body, "currentPassword");
    auto next = string_member(body, "newPassword");
    if (!current || !next)
        return error_reply(400, "currentPassword and newPassword are required");
    auto& account = accounts_.at(user_id);
    if (*current != account.password)
        return error_reply(403, "Current password is incorrect");
    // Counts bytes, so 11 are refused and 12 accepted. Registration and `add_account` apply no
    // such limit.
    if (next->size() < 12)
        return error_reply(400, "New password is too short");
    account.password = *next;
    return json_reply(200, {{"ok", true}});
}

Reply FakeBackend::State::change_email(const std::string& user_id, const json::Value& body)
{
    auto password = string_member(body, "password");
    auto email = string_member(body, "newEmail");
    if (!password || !email)
        return error_reply(400, "password and newEmail are required");
    auto& account = accounts_.at(user_id);
    if (*password != account.password)
        return error_reply(403, "Password is incorrect");
    if (email->find('@') == std::string::npos)
        return error_reply(400, "  Email address is not valid  ");
    account.email = *email;
    return json_reply(200, user_json(account));
}

// The key must be present, but any value that is not a string, null included, clears the name.
Reply FakeBackend::State::change_profile(const std::string& user_id, const json::Value& body)
{
    if (!body.contains("displayName"))
        return error_reply(400, "displayName is required");
    auto& account = accounts_.at(user_id);
    account.display_name =
        body["displayName"].is_string() ? std::optional(body["displayName"].get<std::string>()) : std::nullopt;
    return json_reply(200, user_json(account));
}

// A missing password is answered like a wrong one. The account's tokens go with it, while its
// objects and feeds remain in their maps.
Reply FakeBackend::State::delete_account(const std::string& user_id, const json::Value& body)
{
    auto password = string_member(body, "password");
    if (!password || *password != accounts_.at(user_id).password)
        return error_reply(403, "Password is incorrect");
    // `user_id` refers to the copy held by `route_request`, not to the map's key, so it can still
    // be used after this erase.
    accounts_.erase(user_id);
    std::erase_if(access_, [&](const auto& entry) { return entry.second.user_id == user_id; });
    std::erase_if(refresh_, [&](const auto& entry) { return entry.second.user_id == user_id; });
    return Reply{204, "", "application/json"};
}

// Nests the user's own live objects by collection and then id, so the finance document appears
// under "finance", "root". Objects shared by others are left out, and the text is indented by two
// spaces.
Reply FakeBackend::State::export_account(const std::string& user_id)
{
    json::Value workspace = json::Value::object();
    for (const auto& [key, object] : objects_) {
        const auto& [owner, collection, id] = key;
        if (owner != user_id || object.deleted)
            continue;
        workspace[collection][id] = object.data;
    }
    json::Value body = {{"user", user_json(accounts_.at(user_id))}, {"workspace", workspace}};
    return Reply{200, body.dump(2), "application/json"};
}

// --- workspace --------------------------------------------------------------

Reply FakeBackend::State::workspace(const std::string& user_id, const RecordedRequest& request,
                                    const std::vector<std::string>& segments)
{
    const auto& method = request.method;
    // Has to precede the general listing, which would answer with an array instead of the single
    // document.
    if (segments.size() == 1 && method == "GET" && segments[0] == finance_collection)
        return finance_document(user_id);
    if (segments.size() == 1 && method == "GET")
        return list_collection(user_id, segments[0]);
    // In a GET, the second segment must be the word "changes"; reading a single object by its id
    // falls through to 404.
    if (segments.size() == 2 && method == "GET" && segments[1] == "changes")
        return changes(user_id, segments[0], request);
    if (segments.size() == 2 && method == "POST" && segments[1] == "import") {
        auto body = parse_body(request);
        if (!body)
            return error_reply(400, "Body must be JSON");
        return import(user_id, segments[0], *body);
    }
    bool sync_v2 = request.header("x-zintra-sync") == "v2";
    if (segments.size() == 2 && method == "PUT")
        return put(user_id, segments[0], segments[1], request);
    if (segments.size() == 2 && method == "DELETE")
        return remove(user_id, segments[0], segments[1], sync_v2);
    return error_reply(404, "Not found");
}

// Replaces the current object and appends to the feed, so writing an object and then deleting it
// leaves one entry in `objects_` and two in the feed. The sequence is shared by all users and
// collections: numbers within a feed rise but may have gaps, and the binary search in `changes`
// depends on that order.
std::int64_t FakeBackend::State::store(const std::string& user_id, const std::string& collection, const std::string& id,
                                       json::Value data, bool deleted)
{
    auto seq = next_seq_++;
    objects_[{user_id, collection, id}] = StoredObject{data, seq, deleted};
    feeds_[{user_id, collection}].push_back(Change{id, seq, deleted, deleted ? json::Value() : data});
    return seq;
}

// A grant covers the object it names and, when that is a note, also the note's files: a grant on
// note "n1" shares each "noteFiles" object of that owner whose `noteId` is "n1".
bool FakeBackend::State::shared_with(const std::string& user_id, const std::string& owner_id,
                                     const std::string& collection, const std::string& object_id,
                                     const json::Value& data) const
{
    constexpr std::string_view note_files = "noteFiles";
    return std::any_of(grants_.begin(), grants_.end(), [&](const Grant& grant) {
        if (grant.recipient_id != user_id || grant.owner_id != owner_id)
            return false;
        if (grant.collection == collection && grant.object_id == object_id)
            return true;
        // The object test must come before `value`, which throws on other JSON types.
        return grant.collection == "notes" && collection == note_files && data.is_object() &&
               data.value("noteId", "") == grant.object_id;
    });
}

// A deleted document reads the same as one never stored.
Reply FakeBackend::State::finance_document(const std::string& user_id)
{
    auto stored = objects_.find({user_id, std::string(finance_collection), "root"});
    if (stored == objects_.end() || stored->second.deleted)
        return with_finance_stamp(json_reply(200, json::Value::object()), 0);
    return with_finance_stamp(json_reply(200, stored->second.data), stored->second.seq);
}

Reply FakeBackend::State::list_collection(const std::string& user_id, const std::string& collection)
{
    std::vector<const StoredObject*> live;
    // Goes through the objects of all users, since a shared object is kept under its owner's key.
    // The collected pointers hold because the map does not change while the lock is held.
    for (const auto& [key, object] : objects_) {
        const auto& [owner, object_collection, id] = key;
        if (object_collection != collection || object.deleted)
            continue;
        if (owner == user_id || shared_with(user_id, owner, collection, id, object.data))
            live.push_back(&object);
    }
    // The map is ordered by key; sorting by sequence lists objects by their latest write, so a
    // rewritten object moves to the end.
    std::sort(live.begin(), live.end(), [](auto* a, auto* b) { return a->seq < b->seq; });
    json::Value list = json::Value::array();
    for (auto* object : live)
        list.push_back(object->data);
    return json_reply(200, list);
}

// Pages through the user's own feed; objects shared by others do not appear in it. With changes 2,
// 5 and 9, `since` 2 and `limit` 1 return change 5, cursor 5 and `more` true; `since` 5 then
// returns 9 and `more` false.
Reply FakeBackend::State::changes(const std::string& user_id, const std::string& collection,
                                  const RecordedRequest& request)
{
    // A missing parameter becomes an empty text, which `parse_int` refuses, so it gets the same
    // 400 as a malformed one.
    auto since = parse_int(request.query("since").value_or(""));
    auto limit = parse_int(request.query("limit").value_or(""));
    if (!since || !limit || *limit <= 0)
        return error_reply(400, "since and limit are required");
    // A cursor equal to the floor is still accepted. With the initial floor of 0, a negative
    // cursor counts as expired.
    if (*since < cursor_floor_)
        return error_reply(410, "Cursor expired");
    const auto& feed = feeds_[{user_id, collection}];
    json::Value list = json::Value::array();
    // Starts at the given cursor, so an empty page hands the same cursor back.
    std::int64_t next = *since;
    bool more = false;
    // The feed is in sequence order: a page starts where its cursor points,
    // so that reading a feed of n changes page by page costs n, not n².
    auto first = std::upper_bound(feed.begin(), feed.end(), *since,
                                  [](std::int64_t cursor, const Change& change) { return cursor < change.seq; });
    for (const auto& change : std::ranges::subrange(first, feed.end())) {
        // Tested before adding, so `more` is set only when a further change really exists, not
        // merely because the page is full.
        if (static_cast<std::int64_t>(list.size()) == *limit) {
            more = true;
            break;
        }
        list.push_back(
            {{"objectId", change.object_id}, {"seq", change.seq}, {"deleted", change.deleted}, {"data", change.data}});
        next = change.seq;
    }
    return json_reply(200, {{"changes", list}, {"nextCursor", next}, {"more", more}});
}

Reply FakeBackend::State::import(const std::string& user_id, const std::string& collection, const json::Value& body)
{
    if (!body.is_object() || !body.contains("objects") || !body["objects"].is_array())
        return error_reply(400, "objects is required");
    int imported = 0;
    for (const auto& entry : body["objects"]) {
        auto id = string_member(entry, "objectId");
        if (!id || !entry.contains("data"))
            return error_reply(400, "objectId and data are required");
        // Overwrites without comparing stamps, unlike `put`. Each entry gets its own sequence
        // number, and when an id occurs twice the later one wins while both stay in the feed.
        store(user_id, collection, *id, entry["data"], false);
        ++imported;
    }
    return json_reply(200, {{"imported", imported}});
}

// Writes unconditionally unless the request names a base stamp and a live object exists; then the
// two stamps must agree. If finance was stored under 7, base "7" is accepted and base "6" gets 409
// with the stored document and stamp 7.
Reply FakeBackend::State::put(const std::string& user_id, const std::string& collection, const std::string& id,
                              const RecordedRequest& request)
{
    auto data = parse_body(request);
    if (!data)
        return error_reply(400, "Body must be JSON");
    const bool finance = collection == finance_collection;
    auto existing = objects_.find({user_id, collection, id});
    if (auto base = request.header("x-base-updated-at");
        base && existing != objects_.end() && !existing->second.deleted) {
        const auto& stored = existing->second.data;
        // Finance is stamped with its sequence number, other objects with the integer `updatedAt`
        // inside their own data. An object without one has no stamp, so any numeric base conflicts
        // with it.
        auto stored_stamp =
            finance ? std::optional(existing->second.seq)
            : stored.is_object() && stored.contains("updatedAt") && stored["updatedAt"].is_number_integer()
                ? std::optional(stored["updatedAt"].get<std::int64_t>())
                : std::nullopt;
        if (stored_stamp != parse_int(*base)) {
            auto conflict =
                json_reply(409, {{"error", {{"message", "The object changed on the server"}, {"details", stored}}}});
            return finance ? with_finance_stamp(std::move(conflict), existing->second.seq) : conflict;
        }
    }
    auto seq = store(user_id, collection, id, *data, false);
    auto saved = json_reply(200, {{"seq", seq}});
    return finance ? with_finance_stamp(std::move(saved), seq) : saved;
}

// Deleting leaves a null entry marked deleted, so that the feed can report it. For an object that
// is absent or already deleted, a v2 client still gets a new sequence number and feed entry, where
// others get 404.
Reply FakeBackend::State::remove(const std::string& user_id, const std::string& collection, const std::string& id,
                                 bool sync_v2)
{
    auto existing = objects_.find({user_id, collection, id});
    if ((existing == objects_.end() || existing->second.deleted) && !sync_v2)
        return Reply{404, "", "application/json"};
    auto seq = store(user_id, collection, id, json::Value(), true);
    return json_reply(200, {{"seq", seq}});
}

// --- the test side ----------------------------------------------------------

std::string FakeBackend::State::add_account(std::string email, std::string password,
                                            std::optional<std::string> display_name)
{
    std::lock_guard lock(mutex_);
    auto id = fmt::format("user-{}", next_id_++);
    accounts_[id] = Account{id, std::move(email), std::move(password), std::move(display_name), std::nullopt};
    return id;
}

// Returns a copy, so the caller can read it after the lock is released and later changes do not
// show in it.
std::optional<Account> FakeBackend::State::account_by_email(std::string_view email) const
{
    std::lock_guard lock(mutex_);
    for (const auto& [id, account] : accounts_)
        if (account.email == email)
            return account;
    return std::nullopt;
}

std::optional<Account> FakeBackend::State::account_by_id(const std::string& user_id) const
{
    std::lock_guard lock(mutex_);
    auto found = accounts_.find(user_id);
    if (found == accounts_.end())
        return std::nullopt;
    return found->second;
}

// Signs in without a request or password, for an account that must exist. The tokens go into the
// same maps as those from sign-in, so requests can use them.
Session FakeBackend::State::issue_session(const std::string& user_id)
{
    std::lock_guard lock(mutex_);
    auto reply = session_reply(user_id, Device{fmt::format("device-{}", next_id_++), "Test device", "linux"});
    return Session{user_id, reply["accessToken"], reply["refreshToken"]};
}

// Applies to tokens issued from now on; existing ones keep their expiry. A lifetime of 0 makes new
// tokens expired at once.
void FakeBackend::State::set_access_token_lifetime(std::chrono::milliseconds lifetime)
{
    std::lock_guard lock(mutex_);
    access_lifetime_ms_ = lifetime.count();
}

// Nothing is swept here: expiry is compared with the clock at each request. Advancing by 3'600'000
// ms is just enough to expire a token issued with the default lifetime.
void FakeBackend::State::advance_clock(std::chrono::milliseconds by)
{
    std::lock_guard lock(mutex_);
    now_ms_ += by.count();
}

// Marks the tokens that exist now; refresh tokens still work, so a client can obtain a new one.
void FakeBackend::State::expire_access_tokens()
{
    std::lock_guard lock(mutex_);
    for (auto& [token, grant] : access_)
        grant.revoked = true;
}

// The next refresh with an old token gets 401, while access tokens already issued go on working.
void FakeBackend::State::revoke_refresh_tokens()
{
    std::lock_guard lock(mutex_);
    refresh_.clear();
}

// Takes the same path as a client's write, so the object also appears in the change feed, but no
// base stamp is compared.
std::int64_t FakeBackend::State::put_object(const std::string& user_id, const std::string& collection,
                                            const std::string& object_id, json::Value data)
{
    std::lock_guard lock(mutex_);
    return store(user_id, collection, object_id, std::move(data), false);
}

// A deleted object is still returned, with its `deleted` flag set; nullopt means that nothing was
// ever stored under this key.
std::optional<StoredObject> FakeBackend::State::object(const std::string& user_id, const std::string& collection,
                                                       const std::string& object_id) const
{
    std::lock_guard lock(mutex_);
    auto found = objects_.find({user_id, collection, object_id});
    if (found == objects_.end())
        return std::nullopt;
    return found->second;
}

// Holds for every feed. With 10, a `since` of 9 gets 410 and a `since` of 10 is still served; the
// feeds keep their entries.
void FakeBackend::State::expire_cursors_before(std::int64_t seq)
{
    std::lock_guard lock(mutex_);
    cursor_floor_ = seq;
}

// The grant is matched when a collection is listed, so it may be made before the object exists. It
// adds nothing to the recipient's feed.
void FakeBackend::State::share_object(const std::string& owner_id, const std::string& collection,
                                      const std::string& object_id, const std::string& recipient_id)
{
    std::lock_guard lock(mutex_);
    grants_.push_back(Grant{owner_id, collection, object_id, recipient_id});
}

void FakeBackend::State::add_fault(std::string path_prefix, Outcome outcome, int count)
{
    std::lock_guard lock(mutex_);
    faults_.push_back(Fault{std::move(path_prefix), std::move(outcome), count});
}

void FakeBackend::State::clear_faults()
{
    std::lock_guard lock(mutex_);
    faults_.clear();
}

void FakeBackend::State::route(std::string method, std::string path_prefix, RouteHandler handler)
{
    std::lock_guard lock(mutex_);
    routes_.push_back(Route{std::move(method), std::move(path_prefix), std::move(handler)});
}

std::vector<RecordedRequest> FakeBackend::State::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

// Both method and path must match in full, unlike faults and added routes, which match a path by
// its prefix.
std::size_t FakeBackend::State::count(std::string_view method, std::string_view path) const
{
    std::lock_guard lock(mutex_);
    return std::count_if(requests_.begin(), requests_.end(), [&](const RecordedRequest& request) {
        return request.method == method && request.path == path;
    });
}

// Also restarts the index passed to the answer hook, which is taken from the size of this list.
void FakeBackend::State::clear_requests()
{
    std::lock_guard lock(mutex_);
    requests_.clear();
}

}  // namespace fake_backend
