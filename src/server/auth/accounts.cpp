/*
 * Serves sign-up, sign-in, token rotation and account changes over HTTP, and offers administrative
 * calls that find accounts by e-mail. Opening a session writes a device, a session row and a token
 * pair, kept as hashes and, for a repeated refresh, as a sealed copy. Later requests pass through
 * authenticate, which asks an in-memory cache before the database. Because a cached entry can
 * outlive its row, ending sessions takes two steps: change the rows inside one write, then call
 * session_revoked for each id. Password work for HTTP requests runs on the hashers_ pool, outside
 * the database units of work.
 */
#include "server/auth/accounts.hpp"

#include "clock/now_millis.hpp"
#include "random_id/uuid.hpp"
#include "records/account.hpp"
#include "result/try.hpp"
#include "server/auth/credentials.hpp"
#include "server/auth/tokens.hpp"
#include "server/router/pool.hpp"
#include "server/store/schema.hpp"
#include "text/white_space.hpp"
#include "json/form.hpp"
#include "json/write.hpp"

namespace server_auth {
namespace {

namespace asio = boost::asio;
using server_router::answer_outcome;
using server_router::error_response;
using server_router::json_response;
using server_router::Outcome;
using server_router::read_body;
using server_router::Response;
using server_store::Connection;
using server_store::Row;

constexpr std::string_view wrong_credentials = "Those credentials were not accepted. Check the e-mail and password.";
// Shared by authenticate and refresh for unknown, expired, revoked and reused tokens alike; in
// refresh the error code alone sets reuse apart.
constexpr std::string_view session_ended = "This session has ended. Sign in again.";

std::optional<std::string> bearer(const server_router::Request& request)
{
    auto header = request.header("authorization");
    if (!header || !header->starts_with("Bearer "))
        return std::nullopt;
    // "Bearer " is 7 characters long, so "Bearer zat_1" yields "zat_1".
    return header->substr(7);
}

// A sign-in body. The client always names its device; another caller that does not
// is still signed in, under a name of its own.
struct SignInBody {
    std::string email;
    std::string password;
    std::optional<std::string> displayName;
    std::optional<std::string> deviceName;
    std::optional<std::string> devicePlatform;

    static constexpr auto json_form = json::record<SignInBody>(
        "SignInBody", json::required("email", &SignInBody::email), json::required("password", &SignInBody::password),
        json::optional("displayName", &SignInBody::displayName), json::optional("deviceName", &SignInBody::deviceName),
        json::optional("devicePlatform", &SignInBody::devicePlatform));
};

// Holds the tokens in plain form for the answer to the client, while the token tables get their
// hashes. Both expiry fields are in milliseconds on the clock of now_millis, and auth_answer turns
// them into text.
struct TokenPair {
    std::string access;
    std::string refresh;
    std::int64_t access_expires = 0;
    std::int64_t refresh_expires = 0;

    // What refresh seals into successor_sealed and from_sealed_form reads back. The four key names
    // must stay equal in both, also for pairs already stored when a changed build starts.
    json::Value sealed_form() const
    {
        return {{"access", access},
                {"refresh", refresh},
                {"accessExpires", access_expires},
                {"refreshExpires", refresh_expires}};
    }
    static TokenPair from_sealed_form(const json::Value& value)
    {
        return {value.at("access").get<std::string>(), value.at("refresh").get<std::string>(),
                value.at("accessExpires").get<std::int64_t>(), value.at("refreshExpires").get<std::int64_t>()};
    }
};

// A missing row is an error rather than an empty result: callers bring an id taken from a session
// or from a row they have just written, so absence means the account went away in between.
std::expected<records::BackendUser, std::string> load_user(Connection& connection, const std::string& user_id)
{
    auto rows = TRY(connection.query("SELECT id, email, display_name FROM users WHERE id = ?1", {user_id}));
    if (rows.empty())
        return std::unexpected("the account " + user_id + " is gone");
    return records::BackendUser{rows[0].text(0), rows[0].text(1), rows[0].optional_text(2), std::nullopt};
}

std::expected<records::BackendDevice, std::string> load_device(Connection& connection, const std::string& device_id)
{
    auto rows = TRY(connection.query("SELECT id, name, platform FROM devices WHERE id = ?1", {device_id}));
    if (rows.empty())
        return std::unexpected("the device " + device_id + " is gone");
    return records::BackendDevice{rows[0].text(0), rows[0].text(1), rows[0].optional_text(2)};
}

// Reads the user and device on the connection of the running unit of work, so after a sign-up or
// sign-in it sees the rows inserted a moment earlier. If either load fails, the whole answer
// becomes an error and the new tokens are not sent.
Outcome auth_answer(Connection& connection, unsigned status, const TokenPair& pair, const std::string& user_id,
                    const std::string& device_id)
{
    records::BackendAuthResponse answer{pair.access,
                                        pair.refresh,
                                        iso_utc(pair.access_expires),
                                        iso_utc(pair.refresh_expires),
                                        TRY(load_user(connection, user_id)),
                                        TRY(load_device(connection, device_id))};
    return json_response(status, json::write_text(answer));
}

std::expected<std::string, std::string> new_id() { return random_id::new_uuid(); }

// Adds one access and one refresh row to the session and hands the plain tokens back in the pair.
// refresh_expires is not stored with the refresh row: refresh judges the expiry by the session's
// idle_expires_at, so the caller must write the same value there, or the client is told a wrong
// date.
std::expected<TokenPair, std::string> issue_tokens(Connection& connection, const std::string& session_id,
                                                   std::int64_t refresh_expires, const Lifetimes& lifetimes,
                                                   std::int64_t now)
{
    // With now = 1000 and access_ms = 300 the access token ends at 1300, even if the session ends
    // sooner; authenticate tests the session's absolute end on its own.
    TokenPair pair{new_token("zat_"), new_token("zrt_"), now + lifetimes.access_ms, refresh_expires};
    TRY(connection.execute("INSERT INTO access_tokens (hash, session_id, expires_at) VALUES (?1, ?2, ?3)",
                           {token_hash(pair.access), session_id, pair.access_expires}));
    TRY(connection.execute("INSERT INTO refresh_tokens (hash, session_id, issued_at) VALUES (?1, ?2, ?3)",
                           {token_hash(pair.refresh), session_id, now}));
    return pair;
}

struct NewSession {
    std::string device_id;
    TokenPair tokens;
};

// Each sign-in makes a new device row; no earlier device of the same name is looked for. Run it
// inside the caller's write, so that device, session and tokens belong to one unit of work.
std::expected<NewSession, std::string> open_session(Connection& connection, const std::string& user_id,
                                                    const SignInBody& body, const Lifetimes& lifetimes,
                                                    std::int64_t now)
{
    std::string device_id = TRY(new_id());
    std::string session_id = TRY(new_id());
    // An absent or blank name is stored as "Zintra" and an absent platform as "unknown", so
    // neither column is left NULL.
    std::string name(text::trim_white_space(body.deviceName.value_or("")));
    TRY(connection.execute(
        "INSERT INTO devices (id, user_id, name, platform, created_at, last_seen_at) VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
        {device_id, user_id, name.empty() ? std::string("Zintra") : name, body.devicePlatform.value_or("unknown"),
         now}));
    std::int64_t absolute = now + lifetimes.session_absolute_ms;
    // The idle end may not pass the absolute one: with now = 1000, an absolute life of 500 and an
    // idle life of 800, both ends are 1500. The same idle value goes to the client as the refresh
    // token's expiry.
    std::int64_t idle = std::min(absolute, now + lifetimes.refresh_idle_ms);
    TRY(connection.execute("INSERT INTO sessions (id, user_id, device_id, created_at, idle_expires_at,"
                           " absolute_expires_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                           {session_id, user_id, device_id, now, idle, absolute}));
    return NewSession{device_id, TRY(issue_tokens(connection, session_id, idle, lifetimes, now))};
}

// Changes rows only: the cached principals and the hooks are left to session_revoked, which the
// caller runs once its write is done.
std::expected<void, std::string> revoke_session(Connection& connection, const std::string& session_id,
                                                std::string_view reason, std::int64_t now)
{
    // The test for NULL keeps the time and reason of the first revocation when a session is
    // revoked twice.
    TRY(connection.execute(
        "UPDATE sessions SET revoked_at = ?2, revoke_reason = ?3 WHERE id = ?1 AND revoked_at IS NULL",
        {session_id, now, std::string(reason)}));
    // Refresh rows stay behind on purpose of the lookup in refresh: a token presented later still
    // finds its session and is refused by the session's revoked_at.
    TRY(connection.execute("DELETE FROM access_tokens WHERE session_id = ?1", {session_id}));
    return {};
}

// The user's live sessions other than `keep`.
std::expected<std::vector<std::string>, std::string> other_sessions(Connection& connection, const std::string& user_id,
                                                                    const std::string& keep)
{
    auto rows = TRY(connection.query("SELECT id FROM sessions WHERE user_id = ?1 AND id <> ?2 AND revoked_at IS NULL",
                                     {user_id, keep}));
    std::vector<std::string> ids;
    for (const Row& row : rows)
        ids.push_back(row.text(0));
    return ids;
}

// Expects the caller to have looked for email_folded in the same write, since the refusal for a
// taken address is made there. The data key is created for the new id, and its wrapped form is
// what the row stores; erase_user relies on that row being its place.
std::expected<std::string, std::string> insert_user(Connection& connection, const server_store::Vault& vault,
                                                    const Email& email, const std::string& password_hash,
                                                    const std::optional<std::string>& display_name, std::int64_t now)
{
    std::string user_id = TRY(new_id());
    auto key = vault.new_data_key(user_id);
    TRY(connection.execute("INSERT INTO users (id, email, email_folded, display_name, password_hash, feed_head,"
                           " dek_wrapped, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, 0, ?6, ?7, ?7)",
                           {user_id, email.address, email.folded,
                            display_name ? server_store::Param(*display_name) : server_store::Param(nullptr),
                            password_hash, key.wrapped, now}));
    return user_id;
}

// "  Ann " gives "Ann", while a missing name and "   " both give none, which insert_user stores as
// NULL.
std::optional<std::string> trimmed_name(const std::optional<std::string>& name)
{
    if (!name || text::trim_white_space(*name).empty())
        return std::nullopt;
    return std::string(text::trim_white_space(*name));
}

// The row's presence is the whole state; disabled_at plays no part in the decision.
std::expected<bool, std::string> is_disabled(Connection& connection, const std::string& user_id)
{
    auto rows = TRY(connection.query("SELECT 1 FROM disabled_users WHERE user_id = ?1", {user_id}));
    return !rows.empty();
}

}  // namespace

Accounts::Accounts(server_store::Database& database, const server_store::Vault& vault, AccountHooks hooks,
                   Lifetimes lifetimes)
    : database_(database)
    , vault_(vault)
    , hooks_(std::move(hooks))
    , lifetimes_(lifetimes)
{
}

// Joins the pool while the other members still exist. After an explicit shut_down this joins a
// second time.
Accounts::~Accounts() { shut_down(); }

void Accounts::shut_down() { hashers_.join(); }

// Has to run before the first sign-in: login, list_users, set_disabled and erase_user all name
// disabled_users in their statements and would fail without the table. Existing tables are left as
// they are.
std::expected<void, std::string> Accounts::prepare()
{
    static constexpr std::string_view tables[] = {
        "CREATE TABLE IF NOT EXISTS disabled_users (user_id TEXT PRIMARY KEY, disabled_at BIGINT NOT NULL)"};
    return server_store::create_missing(database_, tables);
}

void Accounts::add_routes(server_router::Router& router)
{
    // Turns a member function into a route handler and drops the path captures, which none of
    // these routes has. The handlers hold this pointer, so the Accounts object must outlive the
    // router's use of them.
    auto bind = [this](asio::awaitable<Answer> (Accounts::*endpoint)(const Request&)) {
        return [this, endpoint](const Request& request, const Captures&) { return (this->*endpoint)(request); };
    };
    router.add("POST", "/v1/auth/register", bind(&Accounts::register_account));
    router.add("POST", "/v1/auth/login", bind(&Accounts::login));
    router.add("POST", "/v1/auth/refresh", bind(&Accounts::refresh));
    router.add("GET", "/v1/me", bind(&Accounts::me));
    router.add("POST", "/v1/auth/change-password", bind(&Accounts::change_password));
    router.add("POST", "/v1/auth/change-email", bind(&Accounts::change_email));
    router.add("POST", "/v1/auth/change-profile", bind(&Accounts::change_profile));
    router.add("POST", "/v1/auth/delete-account", bind(&Accounts::delete_account));
    router.add("GET", "/v1/auth/account/export", bind(&Accounts::export_account));
}

// Takes the password by value and moves it into the work, which then owns its text for as long as
// it runs on a pool thread, whatever becomes of the request.
asio::awaitable<std::expected<std::string, std::string>> Accounts::hash_off_thread(std::string password)
{
    // Each wait stands apart from the call: g++ 12 mishandles temporaries inside a co_await expression.
    auto work = [password = std::move(password)] { return hash_password(password); };
    auto hashing = hashers_.run(std::move(work));
    co_return co_await std::move(hashing);
}

asio::awaitable<bool> Accounts::verify_off_thread(std::string hash, std::string password)
{
    auto work = [hash = std::move(hash), password = std::move(password)] { return verify_password(hash, password); };
    auto verifying = hashers_.run(std::move(work));
    co_return co_await std::move(verifying);
}

// Used by login when no account matches, so that case also passes through the pool before its
// refusal. There is no verdict to return.
asio::awaitable<void> Accounts::verify_nothing_off_thread(std::string password)
{
    auto work = [password = std::move(password)] {
        verify_nothing(password);
        // Gives the awaited work a value to carry, which the caller drops.
        return true;
    };
    auto verifying = hashers_.run(std::move(work));
    co_await std::move(verifying);
}

// Finds who is calling, first in the cache by the token's hash and then in the database. The error
// side is a finished Response, so an endpoint can send it unchanged. A disabled account is not
// tested here: set_disabled revokes its sessions, and that is what shuts its tokens out.
std::expected<Principal, Response> Accounts::authenticate(const Request& request)
{
    auto token = bearer(request);
    if (!token)
        return std::unexpected(error_response(401, "unauthorized", "Sign in to use this server."));
    const std::int64_t now = clock_time::now_millis();
    const std::string hash = token_hash(*token);
    // A hit skips the database altogether, so a revocation shows here only after session_revoked
    // has dropped the session's entries.
    if (auto cached = access_tokens_.find(hash, now))
        return *cached;
    auto rows = database_.read<server_store::Rows>([&](Connection& connection) {
        return connection.query("SELECT s.user_id, s.id, s.device_id, a.expires_at, s.absolute_expires_at"
                                " FROM access_tokens a JOIN sessions s"
                                " ON s.id = a.session_id WHERE a.hash = ?1 AND a.expires_at > ?2"
                                " AND s.revoked_at IS NULL AND s.absolute_expires_at > ?2",
                                {hash, now});
    });
    // A failed read must not look like a bad token: it takes the server's error answer, whereas an
    // empty result is a 401 that tells the client to sign in again.
    if (!rows)
        return std::unexpected(answer_outcome(std::unexpected(rows.error())).response);
    if (rows->empty())
        return std::unexpected(error_response(401, "unauthorized", session_ended));
    const Row& row = rows->front();
    Principal principal{row.text(0), row.text(1), row.text(2)};
    // Kept until the earlier of the token's end and the session's absolute end. If they are 5000
    // and 4000, the entry is given 4000; otherwise the cache could go on accepting a token that
    // the query would refuse.
    access_tokens_.keep(hash, principal, std::min(row.integer(3), row.integer(4)), now);
    return principal;
}

// Call it after the write that ended the session. If the cache were emptied first, a request
// arriving in between could still read the live rows and cache the principal again.
void Accounts::session_revoked(const std::string& session_id)
{
    access_tokens_.forget_session(session_id);
    hooks_.session_revoked(session_id);
}

// None means the password was right; a Response is the refusal to send. The stored hash is read
// first and verified outside the read, so the database is not held during the slow check.
asio::awaitable<std::optional<Response>> Accounts::confirm_password(const Principal& principal,
                                                                    const std::string& password)
{
    auto rows = database_.read<server_store::Rows>([&](Connection& connection) {
        return connection.query("SELECT password_hash FROM users WHERE id = ?1", {principal.user_id});
    });
    std::string hash = rows && !rows->empty() ? rows->front().text(0) : std::string();
    // Without a stored hash there is nothing to verify, and the refusal is the one a wrong
    // password gets.
    if (!hash.empty()) {
        auto verifying = verify_off_thread(hash, password);
        if (co_await std::move(verifying))
            co_return std::nullopt;
    }
    co_return error_response(403, "invalid_password", "The password is not correct.");
}

// Order matters here: cheap checks of the body come first, then the limit per address, then the
// hashing, and last one write that creates the user and the first session together. The client is
// thus signed in by the same answer, with status 201.
asio::awaitable<server_router::Answer> Accounts::register_account(const Request& request)
{
    auto body = read_body<SignInBody>(request);
    if (!body)
        co_return Answer{body.error(), {}};
    const std::int64_t now = clock_time::now_millis();
    auto email = read_email(body->email);
    if (!email)
        co_return Answer{error_response(400, "invalid_email", email.error()), {}};
    if (auto strong = check_password(body->password); !strong)
        co_return Answer{error_response(400, "invalid_password", strong.error()), {}};
    // Counted once the request is well formed: what costs the server is the hashing.
    if (auto wait = registrations_per_address_.retry_after(request.peer, now))
        co_return Answer{too_many_requests(*wait), {}};
    registrations_per_address_.record(request.peer, now);
    // Hashed before the write begins, so no unit of work stays open through the slow step.
    auto hashing = hash_off_thread(body->password);
    auto hash = co_await std::move(hashing);
    if (!hash)
        co_return answer_outcome(std::unexpected(hash.error()));
    co_return answer_outcome(database_.write<Response>([&](Connection& connection) -> Outcome {
        // Looked up in the same write as the insert and after the wait for the hash, so a sign-up
        // that took this address meanwhile is noticed. The folded form is compared, not the
        // spelling the user typed.
        auto taken = TRY(connection.query("SELECT id FROM users WHERE email_folded = ?1", {email->folded}));
        if (!taken.empty())
            return error_response(409, "email_taken", "Email already registered");
        const std::string user_id =
            TRY(insert_user(connection, vault_, *email, *hash, trimmed_name(body->displayName), now));
        auto session = TRY(open_session(connection, user_id, *body, lifetimes_, now));
        return auth_answer(connection, 201, session.tokens, user_id, session.device_id);
    }));
}

// Checks two limits, verifies the password on the pool and opens a session in one write. An
// unknown e-mail and a wrong password get the same status, code and text, so the answer does not
// tell which it was.
asio::awaitable<server_router::Answer> Accounts::login(const Request& request)
{
    auto body = read_body<SignInBody>(request);
    if (!body)
        co_return Answer{body.error(), {}};
    const std::int64_t now = clock_time::now_millis();
    auto email = read_email(body->email);
    // An address that read_email refuses is not answered with a 400 here: its trimmed text serves
    // as the key for the failure limit and for the lookup, and it goes on to the common path.
    std::string folded = email ? email->folded : std::string(text::trim_white_space(body->email));
    // Both limits are asked before either one is recorded, so an attempt turned away here adds
    // nothing to the counts.
    if (auto wait = logins_per_address_.retry_after(request.peer, now))
        co_return Answer{too_many_requests(*wait), {}};
    if (auto wait = login_failures_per_email_.retry_after(folded, now))
        co_return Answer{too_many_requests(*wait), {}};
    logins_per_address_.record(request.peer, now);
    auto rows = database_.read<server_store::Rows>([&](Connection& connection) {
        return connection.query("SELECT id, password_hash FROM users WHERE email_folded = ?1", {folded});
    });
    if (!rows)
        co_return answer_outcome(std::unexpected(rows.error()));
    // Stays false for an unknown e-mail, whatever the password, because only the branch with a
    // stored hash assigns it.
    bool accepted = false;
    if (rows->empty()) {
        auto verifying = verify_nothing_off_thread(body->password);
        co_await std::move(verifying);
    } else {
        auto verifying = verify_off_thread(rows->front().text(1), body->password);
        accepted = co_await std::move(verifying);
    }
    if (!accepted) {
        // Counted under the folded e-mail whether or not an account exists, so the limit on
        // failures does not reveal which addresses are registered.
        login_failures_per_email_.record(folded, now);
        co_return Answer{error_response(401, "invalid_credentials", wrong_credentials), {}};
    }
    const std::string user_id = rows->front().text(0);
    co_return answer_outcome(database_.write<Response>([&](Connection& connection) -> Outcome {
        // Asked after the password was accepted, so only a caller who knows it learns that the
        // account is disabled. It stands in the same write that opens the session, and so sees a
        // disabling that was committed during the verification.
        if (TRY(is_disabled(connection, user_id)))
            return error_response(403, "account_disabled",
                                  "This account has been disabled by the administrator of this Zintra server.");
        auto session = TRY(open_session(connection, user_id, *body, lifetimes_, now));
        return auth_answer(connection, 200, session.tokens, user_id, session.device_id);
    }));
}

// Trades a refresh token for a new pair, each token being good for one exchange. The used row
// remembers its successor: if the client lost the answer and asks again soon, it gets the same
// pair once more. If the token turns up later, or after the successor was used, two parties may
// hold it and the session is revoked. For example, R1 yields R2; R1 again within the grace yields
// R2 again; once R2 has been used, R1 ends the session.
asio::awaitable<server_router::Answer> Accounts::refresh(const Request& request)
{
    auto body = read_body<records::BackendRefreshRequestBody>(request);
    if (!body)
        co_return Answer{body.error(), {}};
    const std::int64_t now = clock_time::now_millis();
    const std::string hash = token_hash(body->refreshToken);
    // Carries the session's id out of the write, so that the cache and the hooks hear of it after
    // the unit of work and not within it.
    std::optional<std::string> revoked;
    auto outcome = database_.write<Response>([&](Connection& connection) -> Outcome {
        // Columns are read by position below: 0 session, 1 used_at, 2 and 3 the successor's hash
        // and sealed pair, 4 user, 5 device, 6 revoked_at, 7 idle end, 8 absolute end. A new
        // column belongs at the end, or those numbers shift.
        auto rows = TRY(connection.query(
            "SELECT r.session_id, r.used_at, r.successor_hash, r.successor_sealed, s.user_id, s.device_id,"
            " s.revoked_at, s.idle_expires_at, s.absolute_expires_at FROM refresh_tokens r JOIN sessions s"
            " ON s.id = r.session_id WHERE r.hash = ?1",
            {hash}));
        if (rows.empty())
            return error_response(401, "invalid_refresh_token", session_ended);
        const Row& row = rows.front();
        const std::string session_id = row.text(0);
        const std::string user_id = row.text(4);
        const std::string device_id = row.text(5);
        // Tested before any look at reuse, so an old token of a session already ended gets the
        // plain refusal and does not revoke it again. An end equal to now counts as passed.
        if (!row.is_null(6) || row.integer(7) <= now || row.integer(8) <= now)
            return error_response(401, "invalid_refresh_token", session_ended);
        // The limit is kept per session and comes after the token is known to belong to a live
        // one, so unknown tokens add no entries. Repeats within the grace are counted too.
        if (auto wait = refreshes_per_session_.retry_after(session_id, now))
            return too_many_requests(*wait);
        refreshes_per_session_.record(session_id, now);
        if (row.is_null(1)) {
            // Each exchange moves the idle end forward, but not beyond the absolute one: with now
            // = 9500, an idle life of 800 and an absolute end of 10000, the result is 10000 and
            // not 10300.
            std::int64_t idle = std::min(row.integer(8), now + lifetimes_.refresh_idle_ms);
            TRY(connection.execute("UPDATE sessions SET idle_expires_at = ?2 WHERE id = ?1", {session_id, idle}));
            auto pair = TRY(issue_tokens(connection, session_id, idle, lifetimes_, now));
            // The presented token's hash is part of the context given to the vault. Opening below
            // and reseal_successors must build the same "successor:" text for the row.
            std::string sealed = vault_.seal_for_server(pair.sealed_form().dump(), "successor:" + hash);
            // Marks the token as used and links it to its successor in the same write that created
            // the new pair. The link by hash is what a repeat follows, and what the next exchange
            // uses to find this row again.
            TRY(connection.execute("UPDATE refresh_tokens SET used_at = ?2, successor_hash = ?3, successor_sealed = ?4"
                                   " WHERE hash = ?1",
                                   {hash, now, token_hash(pair.refresh), sealed}));
            // This token's own grace ends as its successor comes into use.
            TRY(connection.execute("UPDATE refresh_tokens SET successor_sealed = NULL WHERE successor_hash = ?1",
                                   {hash}));
            return auth_answer(connection, 200, pair, user_id, device_id);
        }
        // The successor's own used_at tells whether the client ever received the pair: once that
        // token has been exchanged, the answer cannot have been lost.
        auto successor = TRY(connection.query("SELECT used_at FROM refresh_tokens WHERE hash = ?1", {row.text(2)}));
        // All four must hold: within the grace, the successor's row present, the successor unused,
        // and the sealed pair still stored. With a use at 1000 and a grace of 300, a repeat at
        // 1300 passes, while one at 1301 falls through to the revocation.
        bool lost_answer = now - row.integer(1) <= lifetimes_.reuse_grace_ms && !successor.empty() &&
                           successor.front().is_null(0) && !row.is_null(3);
        if (lost_answer) {
            // Returns the stored pair with its original expiry times and issues nothing new, so
            // repeats do not multiply tokens or lengthen the session.
            auto opened = TRY(vault_.open_for_server(row.text(3), "successor:" + hash));
            auto pair = TokenPair::from_sealed_form(json::Value::parse(opened));
            return auth_answer(connection, 200, pair, user_id, device_id);
        }
        // Ends the whole session, not just this token, since the holder of the newest token may
        // not be its owner. The rightful client has to sign in again as well.
        TRY(revoke_session(connection, session_id, "refresh token reused", now));
        revoked = session_id;
        return error_response(401, "refresh_token_reused", session_ended);
    });
    if (revoked)
        session_revoked(*revoked);
    co_return answer_outcome(outcome);
}

asio::awaitable<server_router::Answer> Accounts::me(const Request& request)
{
    auto principal = authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    co_return answer_outcome(database_.read<Response>([&](Connection& connection) -> Outcome {
        records::BackendMeResponse answer{TRY(load_user(connection, principal->user_id)),
                                          TRY(load_device(connection, principal->device_id))};
        return json_response(200, json::write_text(answer));
    }));
}

// Keeps the calling session with its tokens and revokes the user's other live ones, so a device
// left signed in elsewhere must use the new password.
asio::awaitable<server_router::Answer> Accounts::change_password(const Request& request)
{
    auto principal = authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    auto body = read_body<records::BackendChangePasswordRequestBody>(request);
    if (!body)
        co_return Answer{body.error(), {}};
    auto confirming = confirm_password(*principal, body->currentPassword);
    if (auto refused = co_await std::move(confirming))
        co_return Answer{*refused, {}};
    if (auto strong = check_password(body->newPassword); !strong)
        co_return Answer{error_response(400, "invalid_password", strong.error()), {}};
    // The new password is hashed only after the current one was confirmed and the new one
    // accepted, and before the write opens.
    auto hashing = hash_off_thread(body->newPassword);
    auto hash = co_await std::move(hashing);
    if (!hash)
        co_return answer_outcome(std::unexpected(hash.error()));
    const std::int64_t now = clock_time::now_millis();
    // Filled inside the write and used after it, because the cache and hooks are told per session.
    std::vector<std::string> revoked;
    auto outcome = database_.write<Response>([&](Connection& connection) -> Outcome {
        TRY(connection.execute("UPDATE users SET password_hash = ?2, updated_at = ?3 WHERE id = ?1",
                               {principal->user_id, *hash, now}));
        revoked = TRY(other_sessions(connection, principal->user_id, principal->session_id));
        for (const auto& session_id : revoked)
            TRY(revoke_session(connection, session_id, "password changed", now));
        return json_response(200, "{}");
    });
    // If the write failed, the other sessions are still valid, so nothing is announced for them.
    if (outcome)
        for (const auto& session_id : revoked)
            session_revoked(session_id);
    co_return answer_outcome(outcome);
}

// Asks for the password again, not just a token, because the e-mail is what the account is signed
// in with. Sessions stay open, since tokens are tied to the user's id and not to the address.
asio::awaitable<server_router::Answer> Accounts::change_email(const Request& request)
{
    auto principal = authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    auto body = read_body<records::BackendChangeEmailRequestBody>(request);
    if (!body)
        co_return Answer{body.error(), {}};
    auto confirming = confirm_password(*principal, body->password);
    if (auto refused = co_await std::move(confirming))
        co_return Answer{*refused, {}};
    auto email = read_email(body->newEmail);
    if (!email)
        co_return Answer{error_response(400, "invalid_email", email.error()), {}};
    const std::int64_t now = clock_time::now_millis();
    co_return answer_outcome(database_.write<Response>([&](Connection& connection) -> Outcome {
        // The user's own row is left out, so an address that folds to the same value, such as a
        // new spelling of the current one, is not refused as taken.
        auto taken = TRY(connection.query("SELECT id FROM users WHERE email_folded = ?1 AND id <> ?2",
                                          {email->folded, principal->user_id}));
        if (!taken.empty())
            return error_response(409, "email_taken", "Email already registered");
        TRY(connection.execute("UPDATE users SET email = ?2, email_folded = ?3, updated_at = ?4 WHERE id = ?1",
                               {principal->user_id, email->address, email->folded, now}));
        return json_response(200, json::write_text(TRY(load_user(connection, principal->user_id))));
    }));
}

asio::awaitable<server_router::Answer> Accounts::change_profile(const Request& request)
{
    auto principal = authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    auto body = read_body<records::BackendChangeProfileRequestBody>(request);
    if (!body)
        co_return Answer{body.error(), {}};
    // Starts as NULL and stays so when the name is absent or blank: a body without displayName
    // clears the stored name, it does not leave it unchanged.
    server_store::Param name = nullptr;
    if (body->displayName && !text::trim_white_space(*body->displayName).empty())
        name = std::string(text::trim_white_space(*body->displayName));
    const std::int64_t now = clock_time::now_millis();
    co_return answer_outcome(database_.write<Response>([&](Connection& connection) -> Outcome {
        TRY(connection.execute("UPDATE users SET display_name = ?2, updated_at = ?3 WHERE id = ?1",
                               {principal->user_id, name, now}));
        return json_response(200, json::write_text(TRY(load_user(connection, principal->user_id))));
    }));
}

asio::awaitable<server_router::Answer> Accounts::delete_account(const Request& request)
{
    auto principal = authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    auto body = read_body<records::BackendDeleteAccountRequestBody>(request);
    if (!body)
        co_return Answer{body.error(), {}};
    auto confirming = confirm_password(*principal, body->password);
    if (auto refused = co_await std::move(confirming))
        co_return Answer{*refused, {}};
    // Runs the same erasure as the administrative delete_user, and its session_revoked calls
    // include the session making this request. The success carries no value, hence the explicit
    // step to a Response.
    auto erased = erase_user(principal->user_id);
    co_return answer_outcome(erased ? Outcome(json_response(200, "{}")) : Outcome(std::unexpected(erased.error())));
}

// Deletes the account's rows and those of the hook's owner in one write, and informs the rest of
// the server only if that succeeded. On failure the error is returned and neither the cache nor
// the hooks after the write are touched.
std::expected<void, std::string> Accounts::erase_user(const std::string& user_id)
{
    std::vector<std::string> sessions;
    auto erased = database_.write<void>([&](Connection& connection) -> std::expected<void, std::string> {
        const server_store::Params user{user_id};
        // Collected before the deletions, as the ids cannot be found once the session rows are
        // gone. Sessions already revoked are included too.
        auto rows = TRY(connection.query("SELECT id FROM sessions WHERE user_id = ?1", user));
        for (const Row& row : rows)
            sessions.push_back(row.text(0));
        // Both token tables are reached through the sessions table, which carries the user's id,
        // so they must be emptied before the sessions are deleted; afterwards the inner select
        // would match nothing and the tokens would remain.
        TRY(connection.execute(
            "DELETE FROM access_tokens WHERE session_id IN (SELECT id FROM sessions WHERE user_id = ?1)", user));
        TRY(connection.execute(
            "DELETE FROM refresh_tokens WHERE session_id IN (SELECT id FROM sessions WHERE user_id = ?1)", user));
        // Runs on the same connection while the user, device and session rows still exist, so the
        // hook can still look things up through them. An error from it stops the erasure before
        // the statements below.
        TRY(hooks_.erase_user_rows(connection, user_id));
        for (std::string_view statement :
             {"DELETE FROM sessions WHERE user_id = ?1", "DELETE FROM devices WHERE user_id = ?1",
              "DELETE FROM objects WHERE owner_id = ?1", "DELETE FROM object_history WHERE owner_id = ?1",
              "DELETE FROM client_clocks WHERE user_id = ?1", "DELETE FROM feed_horizons WHERE user_id = ?1",
              "DELETE FROM disabled_users WHERE user_id = ?1",
              // The wrapped data key goes with the row: what a backup still holds no longer opens.
              "DELETE FROM users WHERE id = ?1"})
            TRY(connection.execute(statement, user));
        return {};
    });
    if (!erased)
        return erased;
    // Sessions are dropped from the cache first and the account is reported as erased last, so by
    // the time user_erased runs, no cached principal of the listed sessions is left from before.
    for (const auto& session_id : sessions)
        session_revoked(session_id);
    hooks_.user_erased(user_id);
    return {};
}

// Works inside the caller's write and returns the ids it revoked. The caller must pass each one to
// session_revoked afterwards, or cached tokens keep being accepted until their entries end.
std::expected<std::vector<std::string>, std::string> Accounts::revoke_all_sessions(Connection& connection,
                                                                                   const std::string& user_id,
                                                                                   std::string_view reason,
                                                                                   std::int64_t now)
{
    auto sessions = TRY(other_sessions(connection, user_id, ""));
    for (const auto& session_id : sessions)
        TRY(revoke_session(connection, session_id, reason, now));
    return sessions;
}

// Passes the address through read_email, as login does, so both compare the same folded form. A
// malformed address and an unknown one are both errors, with different texts.
std::expected<std::string, std::string> Accounts::user_by_email(std::string_view email)
{
    auto address = TRY(read_email(email));
    auto rows = TRY(database_.read<server_store::Rows>([&](Connection& connection) {
        return connection.query("SELECT id FROM users WHERE email_folded = ?1", {address.folded});
    }));
    if (rows.empty())
        return std::unexpected("there is no account with the e-mail " + address.address);
    return rows.front().text(0);
}

// Creates an account without opening a session, so no device or tokens result and the user signs
// in later. It keeps the rules of register_account for the address, the password and uniqueness,
// but has no limit on the number of calls.
std::expected<std::string, std::string> Accounts::add_user(std::string_view email, std::string_view password,
                                                           std::optional<std::string> display_name)
{
    auto address = TRY(read_email(email));
    TRY(check_password(password));
    // Hashes on the calling thread and not on the pool, so the caller is blocked for that time.
    const std::string hash = TRY(hash_password(password));
    const std::int64_t now = clock_time::now_millis();
    return database_.write<std::string>([&](Connection& connection) -> std::expected<std::string, std::string> {
        auto taken = TRY(connection.query("SELECT id FROM users WHERE email_folded = ?1", {address.folded}));
        if (!taken.empty())
            return std::unexpected("Email already registered");
        return insert_user(connection, vault_, address, hash, trimmed_name(display_name), now);
    });
}

// Sessions count as live here when they are not revoked and neither the idle nor the absolute end
// has passed, as refresh demands. The time is taken once, so all users in the list are measured
// against the same moment.
std::expected<std::vector<UserSummary>, std::string> Accounts::list_users()
{
    const std::int64_t now = clock_time::now_millis();
    auto rows = TRY(database_.read<server_store::Rows>([&](Connection& connection) {
        return connection.query("SELECT u.id, u.email, u.display_name, u.created_at,"
                                " (SELECT COUNT(*) FROM disabled_users d WHERE d.user_id = u.id),"
                                " (SELECT COUNT(*) FROM sessions s WHERE s.user_id = u.id AND s.revoked_at IS NULL"
                                " AND s.idle_expires_at > ?1 AND s.absolute_expires_at > ?1)"
                                " FROM users u ORDER BY u.email_folded",
                                {now});
    }));
    std::vector<UserSummary> users;
    // Filled by position in the order of the select; the count of disabled rows, 0 or 1 by the
    // table's primary key, becomes the flag.
    for (const Row& row : rows)
        users.push_back(
            {row.text(0), row.text(1), row.optional_text(2), row.integer(3), row.integer(4) > 0, row.integer(5)});
    return users;
}

// Needs no current password and spares no session, unlike change_password: whoever is signed in
// must sign in again with the new one. The account is found and the password checked and hashed
// before the write, so a refusal changes nothing.
std::expected<void, std::string> Accounts::reset_password(std::string_view email, std::string_view password)
{
    const std::string user_id = TRY(user_by_email(email));
    TRY(check_password(password));
    const std::string hash = TRY(hash_password(password));
    const std::int64_t now = clock_time::now_millis();
    auto revoked = TRY(database_.write<std::vector<std::string>>(
        [&](Connection& connection) -> std::expected<std::vector<std::string>, std::string> {
            TRY(connection.execute("UPDATE users SET password_hash = ?2, updated_at = ?3 WHERE id = ?1",
                                   {user_id, hash, now}));
            return revoke_all_sessions(connection, user_id, "password reset by the administrator", now);
        }));
    for (const auto& session_id : revoked)
        session_revoked(session_id);
    return {};
}

// Disabling records the account and revokes its live sessions in one write, so login refuses it
// and the old tokens stop working. Enabling removes the record alone: sessions revoked earlier
// stay revoked, and the user signs in afresh.
std::expected<void, std::string> Accounts::set_disabled(std::string_view email, bool disabled)
{
    const std::string user_id = TRY(user_by_email(email));
    const std::int64_t now = clock_time::now_millis();
    auto revoked = TRY(database_.write<std::vector<std::string>>(
        [&](Connection& connection) -> std::expected<std::vector<std::string>, std::string> {
            if (!disabled) {
                TRY(connection.execute("DELETE FROM disabled_users WHERE user_id = ?1", {user_id}));
                // An empty list makes the loop after the write do nothing.
                return std::vector<std::string>{};
            }
            // Disabling an account twice is no error: the first disabled_at is kept, and the
            // revocation below still runs for any live session.
            TRY(connection.execute("INSERT INTO disabled_users (user_id, disabled_at) VALUES (?1, ?2)"
                                   " ON CONFLICT (user_id) DO NOTHING",
                                   {user_id, now}));
            return revoke_all_sessions(connection, user_id, "account disabled", now);
        }));
    for (const auto& session_id : revoked)
        session_revoked(session_id);
    return {};
}

std::expected<void, std::string> Accounts::delete_user(std::string_view email)
{
    return erase_user(TRY(user_by_email(email)));
}

// Moves the sealed pairs kept for repeated refreshes to the vault's current key, as
// BlobStore::reseal_all does for blobs. Rows whose pair was already cleared, or that were not yet
// used, hold NULL and are not selected.
std::expected<void, std::string> Accounts::reseal_successors(Connection& connection)
{
    auto rows = TRY(
        connection.query("SELECT hash, successor_sealed FROM refresh_tokens WHERE successor_sealed IS NOT NULL", {}));
    for (const Row& row : rows) {
        // The context is built from the row's own hash, exactly as refresh built it when sealing;
        // any other text would not match what the pair was sealed with. An error stops the loop
        // and is returned to the caller, whose connection it runs on.
        auto resealed = TRY(vault_.reseal_for_server(row.text(1), "successor:" + row.text(0)));
        TRY(connection.execute("UPDATE refresh_tokens SET successor_sealed = ?2 WHERE hash = ?1",
                               {row.text(0), resealed}));
    }
    return {};
}

asio::awaitable<server_router::Answer> Accounts::export_account(const Request& request)
{
    auto principal = authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    co_return answer_outcome(database_.read<Response>([&](Connection& connection) -> Outcome {
        // Taken through load_user, which selects the id, e-mail and display name, so the password
        // hash and wrapped key do not enter the export.
        auto user = TRY(load_user(connection, principal->user_id));
        json::Value devices = json::Value::array();
        auto rows = TRY(connection.query(
            "SELECT id, name, platform, created_at, last_seen_at FROM devices WHERE user_id = ?1 ORDER BY created_at",
            {principal->user_id}));
        for (const Row& row : rows)
            devices.push_back({{"id", row.text(0)},
                               {"name", row.text(1)},
                               {"platform", row.text(2)},
                               {"createdAt", iso_utc(row.integer(3))},
                               {"lastSeenAt", iso_utc(row.integer(4))}});
        // Built within a single read, so the user, the devices and the parts from the hooks come
        // through one connection. The user record is written as text and parsed again to place it
        // in the document as an object, not as a quoted string. If either hook fails, no partial
        // export is sent.
        json::Value document = {{"format", "zintra-account-export"},
                                {"version", 1},
                                {"exportedAt", iso_utc(clock_time::now_millis())},
                                {"user", json::Value::parse(json::write_text(user))},
                                {"devices", devices},
                                {"workspace", TRY(hooks_.export_workspace(connection, principal->user_id))},
                                {"shares", json::Value::array()},
                                {"companies", TRY(hooks_.export_companies(connection, principal->user_id))},
                                {"attachments", json::Value::array()}};
        return json_response(200, document.dump(2));
    }));
}

}  // namespace server_auth
