/*
 * Connects users to outside services and keeps what each connection needs, sealed, in
 * integration_connections. Mailboxes take one request: credentials checks the form and stores it.
 * OAuth takes two: connect stores a short-lived state and returns the provider's address, then
 * callback spends that state, learns the user from it and lets finish_sign_in trade the code for a
 * token on the exchanges_ pool. Both ways end in add_connection, and the user is told once the row
 * is stored. prepare must succeed before requests are served, since it makes the HTTP client and
 * the tables.
 */
#include "server/integrations/integrations.hpp"

#include <array>

#include "clock/now_millis.hpp"
#include "random_id/uuid.hpp"
#include "result/try.hpp"
#include "server/auth/credentials.hpp"
#include "server/router/pool.hpp"
#include "server/store/schema.hpp"
#include "server/store/user_keys.hpp"
#include "text/percent_encoding.hpp"
#include "text/white_space.hpp"

namespace server_integrations {
namespace {

namespace asio = boost::asio;
using server_router::error_response;
using server_router::json_response;
using server_router::Outcome;
using server_router::Response;
using server_store::Connection;

// secret_ct holds the sealed JSON of a connection: the mailbox fields for a form, the provider's
// token answer for OAuth. A row of oauth_states stands for a sign-in that was started and has not
// come back yet.
constexpr std::array<std::string_view, 3> tables = {
    "CREATE TABLE IF NOT EXISTS integration_connections (id TEXT PRIMARY KEY, user_id TEXT NOT NULL,"
    " provider TEXT NOT NULL, account_label TEXT NOT NULL, secret_ct TEXT NOT NULL, status TEXT NOT NULL,"
    " created_at BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS integration_connections_user ON integration_connections (user_id, provider)",
    "CREATE TABLE IF NOT EXISTS oauth_states (state TEXT PRIMARY KEY, user_id TEXT NOT NULL, provider TEXT NOT NULL,"
    " expires_at BIGINT NOT NULL)",
};

// Ten minutes, or 600000 ms: a sign-in started at 1000000 can be finished up to and including
// 1600000.
constexpr std::int64_t state_lifetime_ms = 10 * 60 * 1000;
// Counted in bytes before trimming. The message in mailbox_of spells out the same number, so
// change both together.
constexpr std::size_t longest_field = 1024;

Response no_such_integration() { return error_response(404, "not_found", "There is no such integration."); }

// Everything outside the unreserved characters is escaped, so an "&", "=" or "/" inside a value
// cannot end its parameter or path segment.
std::string encoded(std::string_view text)
{
    return text::percent_encode_segment(text, text::SegmentBytes::unreserved);
}

// Names the row a secret belongs to, for example "integration:u1:c1". Sealing in add_connection
// and opening in connected_mailboxes must build the same text, so the format cannot change on one
// side alone.
std::string secret_place(const std::string& user_id, const std::string& connection_id)
{
    return "integration:" + user_id + ":" + connection_id;
}

// The page the browser shows at the end of a sign-in; its texts are the server's own.
Response page(unsigned status, std::string_view sentence)
{
    // The sentence goes into the HTML without escaping, so callers must pass fixed texts or names
    // from providers(), never something taken from the request.
    Response response{status,
                      "<!doctype html><meta charset=\"utf-8\"><title>Zintra</title><p>" + std::string(sentence) +
                          "</p>",
                      "text/html; charset=utf-8",
                      {}};
    return response;
}

// Everything runs on the caller's connection, so the new row belongs to the caller's unit of work.
// Neither old connections nor notices are handled here; both are left to the caller.
std::expected<void, std::string> add_connection(Connection& connection, const server_store::Vault& vault,
                                                const std::string& user_id, const std::string& provider,
                                                const std::string& label, const std::string& secret)
{
    // The id is made before sealing because secret_place needs it.
    const std::string id = TRY(random_id::new_uuid());
    auto key = TRY(server_store::user_data_key(connection, vault, user_id));
    TRY(connection.execute(
        "INSERT INTO integration_connections (id, user_id, provider, account_label, secret_ct, status, created_at)"
        " VALUES (?1, ?2, ?3, ?4, ?5, 'connected', ?6)",
        {id, user_id, provider, label, server_store::Vault::seal(key, secret, secret_place(user_id, id)),
         clock_time::now_millis()}));
    return {};
}

}  // namespace

// Opens the secrets of the user's connected mailboxes, oldest first. The result holds passwords in
// plain text, so it should not be logged or kept longer than needed.
std::expected<std::vector<ConnectedMailbox>, std::string>
connected_mailboxes(Connection& connection, const server_store::Vault& vault, const std::string& user_id)
{
    std::vector<ConnectedMailbox> mailboxes;
    auto rows = TRY(connection.query("SELECT id, secret_ct FROM integration_connections WHERE user_id = ?1 AND"
                                     " provider = 'email' AND status = 'connected' ORDER BY created_at, id",
                                     {user_id}));
    // Returns before asking for the user's key, so a user without mailboxes does not depend on
    // that key being available.
    if (rows.empty())
        return mailboxes;
    auto key = TRY(server_store::user_data_key(connection, vault, user_id));
    for (const server_store::Row& row : rows) {
        // A secret that cannot be opened fails the whole call, whereas one that opens but is not a
        // JSON object is only skipped below.
        const std::string secret =
            TRY(server_store::Vault::open_sealed(key, row.text(1), secret_place(user_id, row.text(0))));
        const json::Value fields = json::Value::parse(secret, nullptr, false);
        if (!fields.is_object())
            continue;
        const std::string port = fields.value("imap_port", "993");
        // stoll throws on text that is not a number. mailbox_of stores only digits from 1 to
        // 65535, and an empty port is read as 993.
        mailboxes.push_back({row.text(0), fields.value("username", ""), fields.value("password", ""),
                             fields.value("imap_host", ""), std::stoll(port.empty() ? "993" : port)});
    }
    return mailboxes;
}

namespace {

// The mailbox's fields as they are kept, or the sentence that says which one is wrong
// (never what it held).
std::expected<json::Value, std::string> mailbox_of(const json::Value& fields)
{
    // A body without "fields" arrives here as null and gets this same sentence.
    if (!fields.is_object() || fields.size() > 16)
        return std::unexpected("The credentials are a few named texts.");
    // Absent and null fields both become "", so the checks below decide which fields may be empty.
    auto field = [&](const char* key) -> std::expected<std::string, std::string> {
        if (!fields.contains(key) || fields[key].is_null())
            return std::string();
        if (!fields[key].is_string() || fields[key].get<std::string>().size() > longest_field)
            return std::unexpected(std::string(key) + " is a text of at most 1024 bytes.");
        return std::string(text::trim_white_space(fields[key].get<std::string>()));
    };
    auto username = field("username");
    auto password = field("password");
    auto host = field("imap_host");
    auto port = field("imap_port");
    // The first wrong field in this order is reported. The checks after the loop dereference all
    // four, so they have to stay below it.
    for (const auto* read : {&username, &password, &host, &port})
        if (!*read)
            return std::unexpected(read->error());
    // Gives the address in two forms: `address`, which is kept and shown, and `folded`, which
    // credentials uses to recognise the same mailbox.
    auto email = server_auth::read_email(*username);
    if (!email)
        return std::unexpected("The email address of the mailbox is not valid.");
    if (password->empty())
        return std::unexpected("The app password is required.");
    // An empty host passes both tests and is stored as "". The character list rules out a scheme,
    // a path or a port: "imap.example.com:993" fails on the colon.
    if (host->size() > 253 ||
        host->find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") !=
            std::string::npos)
        return std::unexpected("The IMAP server is a host name, such as imap.example.com.");
    if (!port->empty()) {
        // The length is tested before stoi runs, so the number cannot overflow: "99999" converts
        // and then fails the range, while "100000" is refused as too long. "0" fails the lower
        // bound.
        const bool digits = port->size() <= 5 && port->find_first_not_of("0123456789") == std::string::npos;
        if (!digits || std::stoi(*port) < 1 || std::stoi(*port) > 65535)
            return std::unexpected("The port is a number from 1 to 65535.");
    }
    // The port is kept as a text, since connected_mailboxes reads it with a text as its default.
    return json::Value{{"username", email->address},
                       {"password", *password},
                       {"imap_host", *host},
                       {"imap_port", port->empty() ? std::string("993") : *port}};
}

}  // namespace

// The HTTP client is not made here, because building it can fail; prepare does that and reports
// the error.
Integrations::Integrations(server_store::Database& database, const server_store::Vault& vault,
                           server_auth::Accounts& accounts, IntegrationSettings settings,
                           std::function<void(const server_workspace::Notice&)> changed)
    : database_(database)
    , vault_(vault)
    , accounts_(accounts)
    , settings_(std::move(settings))
    , changed_(std::move(changed))
{
}

// Tasks on exchanges_ use this object, so they are joined before its members go away. After an
// explicit shut_down this joins a second time.
Integrations::~Integrations() { shut_down(); }

void Integrations::shut_down() { exchanges_.join(); }

// Returns the first error as text. finish_sign_in uses client_ without checking it, so no callback
// may be served before this has succeeded.
std::expected<void, std::string> Integrations::prepare()
{
    auto client = http::Client::build(http::shared_client_settings());
    if (!client)
        return std::unexpected(client.error());
    client_ = *client;
    return server_store::create_missing(database_, tables);
}

// The {} in a path arrives as captures.at(0): the connection id for disconnect, the provider id
// for the other three.
void Integrations::add_routes(server_router::Router& router)
{
    using server_router::member_endpoint;
    router.add("GET", "/v1/integrations", member_endpoint(this, &Integrations::list));
    router.add("DELETE", "/v1/integrations/connections/{}", member_endpoint(this, &Integrations::disconnect));
    router.add("POST", "/v1/integrations/{}/connect", member_endpoint(this, &Integrations::connect));
    router.add("POST", "/v1/integrations/{}/credentials", member_endpoint(this, &Integrations::credentials));
    router.add("GET", "/v1/integrations/{}/callback", member_endpoint(this, &Integrations::callback));
}

// Runs on the caller's connection, so both deletes can be part of a larger removal of the user.
// Pending sign-ins go too; otherwise a late callback could still add a connection for the erased
// user.
std::expected<void, std::string> Integrations::erase_user(Connection& connection, const std::string& user_id)
{
    TRY(connection.execute("DELETE FROM integration_connections WHERE user_id = ?1", {user_id}));
    TRY(connection.execute("DELETE FROM oauth_states WHERE user_id = ?1", {user_id}));
    return {};
}

// Null means the administrator set up no client for this provider. The pointer leads into
// settings_, so the list of clients must not change while one is in use.
const OAuthClient* Integrations::client_of(std::string_view provider) const
{
    for (const auto& [id, client] : settings_.oauth)
        if (id == provider)
            return &client;
    return nullptr;
}

// Both connect and finish_sign_in send this address. OAuth requires the two to be identical, so
// they must keep sharing this function.
std::string Integrations::return_address(std::string_view provider) const
{
    return settings_.public_url + "/v1/integrations/" + encoded(provider) + "/callback";
}

// Says only that the user's "integrations" changed and carries no details. Call it after the write
// has returned, so that a client reading again finds the new state.
void Integrations::tell(const std::string& user_id)
{
    changed_(server_workspace::Notice{user_id, "integrations", "", "upsert", std::nullopt, std::nullopt});
}

// Answers with every provider, connected or not, so a client can draw the whole catalogue from one
// request.
asio::awaitable<server_router::Answer> Integrations::list(const Request& request, const Captures&)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    co_return server_router::answer_outcome(database_.read<Response>([&](Connection& connection) -> Outcome {
        // One query fetches all the user's connections, and the loop below sorts them to their
        // providers, which avoids a query per provider.
        auto rows = TRY(connection.query("SELECT id, provider, account_label FROM integration_connections"
                                         " WHERE user_id = ?1 ORDER BY created_at, id",
                                         {principal->user_id}));
        json::Value list = json::Value::array();
        for (const Provider& provider : providers()) {
            json::Value connections = json::Value::array();
            for (const auto& row : rows)
                if (row.text(1) == provider.id)
                    connections.push_back({{"id", row.text(0)}, {"accountLabel", row.text(2)}});
            json::Value tags = json::Value::array();
            for (std::string_view tag : provider.tags)
                tags.push_back(std::string(tag));
            // A provider of kind none, such as weather, is listed with "available" false, as
            // neither branch of that test covers it. An OAuth provider becomes available once
            // client_of finds its client.
            json::Value entry = {{"id", provider.id},
                                 {"name", provider.name},
                                 {"description", provider.description},
                                 {"tags", tags},
                                 {"authKind", auth_kind_name(provider.kind)},
                                 // Only what this server can carry out is offered.
                                 {"available", provider.kind == AuthKind::credentials ||
                                                   (provider.kind == AuthKind::oauth && client_of(provider.id))},
                                 {"allowsMultiple", provider.kind == AuthKind::credentials},
                                 {"connected", !connections.empty()}};
            // "accountLabel" repeats the label of the oldest connection, as the rows come ordered
            // by created_at. Without connections both keys are left out, and "connected" is what
            // tells the cases apart.
            if (!connections.empty()) {
                entry["accountLabel"] = connections[0]["accountLabel"];
                entry["connections"] = connections;
            }
            if (provider.kind == AuthKind::credentials)
                entry["credentialFields"] = credential_fields();
            list.push_back(std::move(entry));
        }
        return json_response(200, list.dump());
    }));
}

// Starts an OAuth sign-in: it stores who asked and for which provider, and returns the address the
// browser should open. Nothing is connected yet, so no notice goes out.
asio::awaitable<server_router::Answer> Integrations::connect(const Request& request, const Captures& captures)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    const Provider* provider = find_provider(captures.at(0));
    if (!provider)
        co_return Answer{no_such_integration(), {}};
    if (provider->kind == AuthKind::credentials)
        co_return Answer{error_response(400, "credentials_needed", "Connect this integration with its form."), {}};
    // Also stops a provider of kind none: read_integration_settings accepts only OAuth providers
    // as clients, so it has none and gets the 409.
    const OAuthClient* client = client_of(provider->id);
    if (!client)
        co_return Answer{error_response(409, "not_available", "That integration isn't available on this server yet."),
                         {}};
    // The state is all that links the returning browser to this user, so it has to be a fresh
    // random value for each attempt.
    auto state = random_id::new_uuid();
    if (!state)
        co_return server_router::answer_outcome(std::unexpected(state.error()));
    auto stored = database_.write<Response>([&](Connection& connection) -> Outcome {
        const std::int64_t now = clock_time::now_millis();
        // Abandoned sign-ins of all users are cleared whenever somebody starts one, which keeps
        // the table small without a separate job.
        TRY(connection.execute("DELETE FROM oauth_states WHERE expires_at < ?1", {now}));
        TRY(connection.execute(
            "INSERT INTO oauth_states (state, user_id, provider, expires_at) VALUES (?1, ?2, ?3, ?4)",
            {*state, principal->user_id, std::string(provider->id), now + state_lifetime_ms}));
        // A configured address may already carry a query: one ending in "/authorize" gets "?", one
        // ending in "/authorize?prompt=consent" gets "&".
        std::string address =
            client->authorize_url + (client->authorize_url.find('?') == std::string::npos ? "?" : "&");
        address += "response_type=code&client_id=" + encoded(client->client_id) +
                   "&redirect_uri=" + encoded(return_address(provider->id)) + "&state=" + encoded(*state);
        if (!client->scopes.empty())
            address += "&scope=" + encoded(client->scopes);
        return json_response(200, json::Value{{"status", "pending"}, {"authorizeUrl", address}}.dump());
    });
    co_return server_router::answer_outcome(stored);
}

// Stores a mailbox from its form. The fields are checked for form only; no connection to the mail
// server is tried here.
asio::awaitable<server_router::Answer> Integrations::credentials(const Request& request, const Captures& captures)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    const Provider* provider = find_provider(captures.at(0));
    if (!provider)
        co_return Answer{no_such_integration(), {}};
    if (provider->kind != AuthKind::credentials)
        co_return Answer{error_response(400, "no_form", "That integration does not connect with a form."), {}};
    const json::Value body = json::Value::parse(request.body, nullptr, false);
    auto mailbox = mailbox_of(body.is_object() ? body.value("fields", json::Value()) : json::Value());
    if (!mailbox)
        co_return Answer{error_response(400, "invalid_credentials", mailbox.error()), {}};
    // The label is the address as read_email returned it, which is why it can be read again below
    // without testing the result.
    const std::string label = (*mailbox)["username"];
    auto stored = database_.write<Response>([&](Connection& connection) -> Outcome {
        // The same mailbox again, in any letter case, replaces its credentials.
        const std::string folded = server_auth::read_email(label)->folded;
        // The comparison is done here and not in SQL because the table keeps only the label, not
        // its folded form. A label that does not read as an email is left alone.
        for (const auto& row : TRY(connection.query(
                 "SELECT id, account_label FROM integration_connections WHERE user_id = ?1 AND provider = ?2",
                 {principal->user_id, std::string(provider->id)}))) {
            auto same = server_auth::read_email(row.text(1));
            if (same && same->folded == folded)
                TRY(connection.execute("DELETE FROM integration_connections WHERE id = ?1", {row.text(0)}));
        }
        // Deleting the old row and adding the new one share one write unit. The replacement gets a
        // new id, so a client holding the old one has to read the list again.
        TRY(add_connection(connection, vault_, principal->user_id, std::string(provider->id), label, mailbox->dump()));
        return json_response(200, R"({"status":"connected"})");
    });
    if (stored && stored->status < 300)
        tell(principal->user_id);
    co_return server_router::answer_outcome(stored);
}

asio::awaitable<server_router::Answer> Integrations::disconnect(const Request& request, const Captures& captures)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    auto removed = database_.write<Response>([&](Connection& connection) -> Outcome {
        // The user is part of the condition, so the id of somebody else's connection deletes
        // nothing and gets the same 404 as an unknown one.
        auto gone = TRY(connection.execute("DELETE FROM integration_connections WHERE id = ?1 AND user_id = ?2",
                                           {captures.at(0), principal->user_id}));
        if (gone == 0)
            return error_response(404, "not_found", "There is no such connection.");
        return json_response(200, R"({"deleted":true})");
    });
    if (removed && removed->status < 300)
        tell(principal->user_id);
    co_return server_router::answer_outcome(removed);
}

asio::awaitable<server_router::Answer> Integrations::callback(const Request& request, const Captures& captures)
{
    // The browser comes back here without the user's token: the state names the user.
    const Provider* provider = find_provider(captures.at(0));
    // An unknown provider and one without a client both leave this null. The check below also
    // covers `provider`, as a client exists only where a provider was found.
    const OAuthClient* client = provider ? client_of(provider->id) : nullptr;
    auto state = server_router::query_value(request, "state");
    if (!client || !state)
        co_return Answer{page(404, "There is no sign-in waiting here."), {}};
    // This is a write because looking the state up also spends it. The result has three cases: an
    // error, no valid sign-in, or the id of the user who started it.
    auto owner = database_.write<std::optional<std::string>>(
        [&](Connection& connection) -> std::expected<std::optional<std::string>, std::string> {
            auto rows =
                TRY(connection.query("SELECT user_id, expires_at FROM oauth_states WHERE state = ?1 AND provider = ?2",
                                     {*state, std::string(provider->id)}));
            // A state is good for one return only.
            TRY(connection.execute("DELETE FROM oauth_states WHERE state = ?1", {*state}));
            // The row is deleted before this test, so an expired state is spent as well. So is one
            // that comes back under the wrong provider, since the delete matches on the state
            // alone. An expiry equal to the current time still counts as valid.
            if (rows.empty() || rows[0].integer(1) < clock_time::now_millis())
                return std::nullopt;
            return rows[0].text(0);
        });
    if (!owner)
        co_return Answer{page(500, "Something went wrong on this server. Try again."), {}};
    if (!*owner)
        co_return Answer{
            page(400, "This sign-in has expired or was finished already. Start the connection again from Zintra."), {}};
    // The code is looked at only after the state is spent. If the user declines and the provider
    // sends no code, the sign-in has to be started again.
    auto code = server_router::query_value(request, "code");
    if (!code || code->empty())
        co_return Answer{page(400, "The connection was not made."), {}};
    // The exchange waits on another server, so it runs on the pool instead of holding up this
    // coroutine's thread. The user id and the code are copied into the task; the two pointers lead
    // into the static provider list and settings_, which outlast it.
    auto finishing = exchanges_.run([this, provider, client, user_id = **owner, code = *code] {
        return finish_sign_in(*provider, *client, user_id, code);
    });
    // The wait stands apart: g++ 12 mishandles temporaries inside a co_await expression.
    Response shown = co_await std::move(finishing);
    co_return Answer{std::move(shown), {}};
}

// Runs on a pool thread and may block. Every outcome is a page for the browser, so failures become
// a sentence and are not passed on as errors.
Response Integrations::finish_sign_in(const Provider& provider, const OAuthClient& client, const std::string& user_id,
                                      const std::string& code)
{
    // The body is form-encoded, so each value goes through encoded. The client secret travels in
    // this body and never through the browser.
    http::Request exchange{http::Method::Post,
                           client.token_url,
                           {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}},
                           "grant_type=authorization_code&code=" + encoded(code) + "&redirect_uri=" +
                               encoded(return_address(provider.id)) + "&client_id=" + encoded(client.client_id) +
                               "&client_secret=" + encoded(client.client_secret)};
    auto answer = client_->send(exchange);
    const json::Value token = answer ? json::Value::parse(answer->body, nullptr, false) : json::Value();
    // A provider can report a failure with status 200 and an error object, so the answer must also
    // contain "access_token" before it counts as a success.
    if (!answer || answer->status >= 300 || !token.is_object() || !token.contains("access_token"))
        return page(502, std::string(provider.name) + " did not accept the sign-in. Try again from Zintra.");
    // The whole token answer is sealed, not just the access token, so anything else the provider
    // sent, such as a refresh token, is kept. The label is generic, for example "GitHub account",
    // as the user's name there is not looked up.
    auto stored = database_.write<void>([&](Connection& connection) -> std::expected<void, std::string> {
        return add_connection(connection, vault_, user_id, std::string(provider.id),
                              std::string(provider.name) + " account", token.dump());
    });
    if (!stored)
        return page(500, "Something went wrong on this server. Try again.");
    // Comes after the stored check, so clients are told only about a connection that exists. The
    // browser showing this page may not be the client that started the sign-in, which learns of it
    // through the notice.
    tell(user_id);
    return page(200,
                "Connected to " + std::string(provider.name) + ". You can close this window and go back to Zintra.");
}

}  // namespace server_integrations
