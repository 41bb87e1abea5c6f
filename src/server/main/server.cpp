/*
 * Builds the server from its parts, connects them and takes them down again. Assembling creates
 * the parts in order of dependency, prepares them, joins the other processes when the database is
 * PostgreSQL, and registers the routes; starting then adds the automations, the listener and, with
 * TLS, the front. A request goes from the listener through the protocol check to the router. A
 * change goes from a part's notice to the bus, or straight to the hub when there is no bus.
 * Stopping closes the entrances first and the workers after them, and draining then waits for the
 * requests and sockets still open.
 */
#include "server/main/server.hpp"

#include <boost/asio/ip/address.hpp>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "clock/now_millis.hpp"
#include "result/try.hpp"
#include "server/ai/ai_store.hpp"
#include "server/ai/assistant.hpp"
#include "server/attachments/attachments.hpp"
#include "server/auth/accounts.hpp"
#include "server/automations/automations.hpp"
#include "server/cluster/bus.hpp"
#include "server/cluster/key_holders.hpp"
#include "server/cluster/remote_streams.hpp"
#include "server/collab/note_collab.hpp"
#include "server/companies/checkins.hpp"
#include "server/companies/companies.hpp"
#include "server/hub/hub.hpp"
#include "server/integrations/integrations.hpp"
#include "server/mail/mail_watch.hpp"
#include "server/net/listener.hpp"
#include "server/net/tls_front.hpp"
#include "server/router/contract.hpp"
#include "server/router/router.hpp"
#include "server/sharing/shares.hpp"
#include "server/store/database.hpp"
#include "server/store/schema.hpp"
#include "server/store/user_keys.hpp"
#include "server/store/vault.hpp"
#include "server/voice/voice_relay.hpp"
#include "server/workspace/workspace.hpp"
#include "json/value.hpp"

namespace server_main {
namespace {

namespace asio = boost::asio;
using server_router::Answer;
using server_router::Captures;
using server_router::Request;

// Splits at the last colon, so that an IPv6 address keeps its own: "[::1]:8787" gives the host
// "[::1]", which loses its brackets to become "::1", and the port 8787. Names are not looked up;
// "localhost" is the one name accepted, as 127.0.0.1. Port 0 is allowed and asks for any free
// port.
std::expected<asio::ip::tcp::endpoint, std::string> read_endpoint(const std::string& listen)
{
    auto colon = listen.rfind(':');
    if (colon == std::string::npos)
        return std::unexpected("--listen needs HOST:PORT, not " + listen);
    std::string host = listen.substr(0, colon);
    if (host.size() > 1 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    boost::system::error_code error;
    auto address = asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host, error);
    // Stays -1 when stoi throws, whether for a missing number or one too large for an int, so the
    // range check below covers those cases as well.
    int port = -1;
    try {
        port = std::stoi(listen.substr(colon + 1));
    } catch (const std::exception&) {
    }
    if (error || port < 0 || port > 65535)
        return std::unexpected("--listen needs an IP address and a port, not " + listen);
    return asio::ip::tcp::endpoint(address, static_cast<std::uint16_t>(port));
}

// The JSON a client's socket receives. "origin" is present in every notice, as null when there is
// none, while "objectId" and "seq" are left out when the notice lacks them.
std::string notice_text(const server_workspace::Notice& notice)
{
    json::Value body = {{"collection", notice.collection},
                        {"op", notice.op},
                        {"origin", notice.origin ? json::Value(*notice.origin) : json::Value()}};
    if (!notice.object_id.empty())
        body["objectId"] = notice.object_id;
    if (notice.seq)
        body["seq"] = *notice.seq;
    return body.dump();
}

}  // namespace

// Members are destroyed in reverse order of declaration, so the front and the listener go before
// the router and the services that requests reach, and the database and the vault go after all of
// those. Hooks and handlers hold a plain pointer to this object, so it must stay at one address;
// moving the unique_ptr that owns it is fine.
struct Server::Parts {
    Parts(server_store::Vault vault_in, std::vector<std::unique_ptr<server_store::Connection>> pool)
        : vault(std::move(vault_in))
        , database(std::move(pool))
    {
    }

    server_store::Vault vault;
    server_store::Database database;
    server_hub::Hub hub;
    std::unique_ptr<server_auth::Accounts> accounts;
    std::unique_ptr<server_workspace::Workspace> workspace;
    std::unique_ptr<server_sharing::Shares> shares;
    std::unique_ptr<server_ai::Assistant> assistant;
    std::unique_ptr<server_voice::VoiceRelay> voice;
    std::unique_ptr<server_attachments::Attachments> attachments;
    std::unique_ptr<server_collab::NoteCollab> collab;
    std::unique_ptr<server_companies::Companies> companies;
    std::unique_ptr<server_companies::Checkins> checkins;
    std::unique_ptr<server_mail::MailWatch> mail;
    std::unique_ptr<server_automations::Automations> automations;
    std::unique_ptr<server_integrations::Integrations> integrations;
    server_router::Router router;
    std::unique_ptr<server_net::Listener> listener;
    std::unique_ptr<server_net::TlsFront> tls_front;
    // Shared with the listener, so that the count can still be read after stop has destroyed the
    // listener, which is when drain needs it.
    std::shared_ptr<server_net::RequestsInFlight> requests = std::make_shared<server_net::RequestsInFlight>();

    bool strict_client = false;
    // With PostgreSQL, the other processes on the database. Last, so that its thread,
    // which reaches the parts above, ends before any of them goes.
    std::unique_ptr<server_cluster::RemoteStreams> remote_streams;
    // Null without a bus, and spread_keys then reloads this process's vault alone.
    std::unique_ptr<server_cluster::KeyHolders> key_holders;
    // Null with SQLite; publish, session_revoked and stop take that to mean there are no other
    // processes to tell. Declared after the two members above, which are built with a reference to
    // it.
    std::unique_ptr<server_cluster::Bus> bus;

    void add_routes();
    // The router's answer, unless the request breaks the client protocol under --strict-client.
    asio::awaitable<Answer> answer(const Request& request);
    std::expected<void, std::string> join_cluster(const std::string& url, const std::filesystem::path& key_file);
    void publish(const std::string& user_id, const std::string& text);
    void session_revoked(const std::string& session_id);
};

namespace {

// A message here is the user's id, a newline and the notice's JSON. On the sessions channel it is
// the bare session id.
constexpr const char* changes_channel = "zintra_changes";
constexpr const char* sessions_channel = "zintra_sessions";

// Decides by the URL's scheme alone whether the server joins a bus. Any other location, such as a
// SQLite file, counts as used by this process only.
bool shared_database(const std::string& location)
{
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

}  // namespace

// A notice for a user's sockets reaches those of every process; a revoked session ends
// in every process's cache, hub and rooms; a stop or tool result reaches the process
// that runs its stream. A process cut off from the others for a while may have missed
// notices, so its sockets close (1012), and their clients reconnect and read again. A key
// rotation begun or finished elsewhere has every process read the key files again.
std::expected<void, std::string> Server::Parts::join_cluster(const std::string& url,
                                                             const std::filesystem::path& key_file)
{
    // The handlers below reach the accounts, the rooms and the assistant, so all of these must
    // exist before this is called.
    auto connected = server_cluster::Bus::connect(url);
    if (!connected)
        return std::unexpected(connected.error());
    bus = std::move(*connected);
    // This process's own changes come back through the bus too, so that every
    // process's sockets hear a user's changes in the one order the database
    // delivers them.
    bus->on(
        changes_channel,
        [this](const std::string& text) {
            // Undoes the joining in publish: "u1\n{...}" becomes the user "u1" and the text
            // "{...}". Only the first newline counts, so later ones stay in the text; a message
            // without any is dropped.
            const auto end = text.find('\n');
            if (end != std::string::npos)
                hub.publish(text.substr(0, end), text.substr(end + 1));
        },
        server_cluster::Bus::Heard::all);
    bus->on(sessions_channel, [this](const std::string& session_id) {
        // The cache is cleared before the sockets close, because a client may reconnect at once
        // and must not be let in from a remembered session.
        accounts->forget_session(session_id);
        hub.revoke(session_id);
        collab->rooms().revoke(session_id);
    });
    bus->on_lost([this] { hub.shut_down(); });
    server_cluster::StreamsHere here{
        [this](const std::string& user_id, const std::string& id) { assistant->stop_here(user_id, id); },
        [this](const std::string& user_id, const std::string& id, server_ai::ToolResult result) {
            assistant->post_result_here(user_id, id, std::move(result));
        }};
    remote_streams = std::make_unique<server_cluster::RemoteStreams>(database, vault, *bus, std::move(here));
    TRY(remote_streams->prepare());
    assistant->set_remote_streams(remote_streams.get());
    key_holders = std::make_unique<server_cluster::KeyHolders>(database, vault, key_file, *bus);
    key_holders->prepare();
    // Started last, so that no message finds a handler missing or the assistant without its remote
    // streams.
    return bus->start();
}

// With a bus, the hub is not called here after a successful send, since this process hears its own
// message and would otherwise deliver it twice. When sending fails, the change still goes to this
// process's own sockets, and the failure is logged.
void Server::Parts::publish(const std::string& user_id, const std::string& text)
{
    if (bus) {
        auto sent = bus->send(changes_channel, user_id + "\n" + text);
        if (sent)
            return;  // heard back through the bus, as every process hears it
        std::fprintf(stderr, "zintra-server: cannot tell the other processes of a change: %s\n", sent.error().c_str());
    }
    hub.publish(user_id, text);
}

// Unlike publish, this acts on the local hub and rooms first and does not wait to hear itself
// through the bus, so a revocation takes effect here even when sending fails. A failed send is
// logged and not returned to the caller.
void Server::Parts::session_revoked(const std::string& session_id)
{
    hub.revoke(session_id);
    collab->rooms().revoke(session_id);
    if (!bus)
        return;
    if (auto sent = bus->send(sessions_channel, session_id); !sent)
        std::fprintf(stderr, "zintra-server: cannot tell the other processes of a revocation: %s\n",
                     sent.error().c_str());
}

// The check comes before routing, so under the strict setting a request in breach is refused
// before any endpoint authenticates it. Otherwise its breaches are logged and it is routed as
// usual.
asio::awaitable<Answer> Server::Parts::answer(const Request& request)
{
    const auto breaches = server_router::contract_breaches(request);
    for (const std::string& breach : breaches)
        std::fprintf(stderr, "zintra-server: a client broke the protocol: %s\n", breach.c_str());
    if (!breaches.empty() && strict_client)
        co_return Answer{
            // The client is told of the first breach only; the log has them all.
            server_router::error_response(400, "protocol_breach",
                                          "This request breaks the client protocol: " + breaches.front() + "."),
            {}};
    auto routing = router.route(request);
    co_return co_await std::move(routing);
}

// Calls into nearly every part, so it runs at the end of assemble, once they all exist.
void Server::Parts::add_routes()
{
    // Needs no sign-in and touches no database: it shows that the process answers requests, not
    // that its storage works.
    router.add("GET", "/healthz", [](const Request&, const Captures&) -> asio::awaitable<Answer> {
        co_return Answer{server_router::json_response(200, R"({"status":"ok"})"), {}};
    });
    router.add("GET", "/v1/realtime/ws", [this](const Request& request, const Captures&) -> asio::awaitable<Answer> {
        // Authentication comes before the upgrade check, so a caller who is not signed in gets
        // that error even on a plain HTTP request.
        auto principal = accounts->authenticate(request);
        if (!principal)
            co_return Answer{principal.error(), {}};
        if (!request.websocket_upgrade)
            co_return Answer{server_router::error_response(426, "upgrade_required", "This endpoint is a WebSocket."),
                             {}};
        // The response is left empty because the session function takes over the socket. The
        // session id goes with it so that revoking the session can find this socket.
        co_return Answer{{}, hub.session(principal->user_id, principal->session_id)};
    });
    accounts->add_routes(router);
    workspace->add_routes(router);
    shares->add_routes(router);
    assistant->add_routes(router);
    voice->add_routes(router);
    attachments->add_routes(router);
    collab->add_routes(router);
    // The check-ins first: their paths lie under a company's.
    checkins->add_routes(router);
    companies->add_routes(router);
    automations->add_routes(router);
    integrations->add_routes(router);
}

// Returns at the first failure, and what was built so far is destroyed with the parts. It neither
// listens nor starts the automations, which lets open_offline use it too. The order matters: a
// part is given references to earlier ones, and those that need a later part get it through a
// setter or look it up when called.
std::expected<std::unique_ptr<Server::Parts>, std::string> Server::assemble(const Config& config)
{
    std::error_code made;
    // The key file, the SQLite database and the blobs are in this folder by default, so it must
    // exist before the vault and the pool are opened. A folder that is already there is no error.
    std::filesystem::create_directories(config.data, made);
    if (made)
        return std::unexpected("cannot create the data folder " + config.data.string() + ": " + made.message());
    auto vault = server_store::Vault::open(config.key_path());
    if (!vault)
        return std::unexpected(vault.error());
    auto pool = server_store::open_pool(config.database_location(), config.database_connections);
    if (!pool)
        return std::unexpected(pool.error());
    auto parts = std::make_unique<Parts>(std::move(*vault), std::move(*pool));
    // The schema is brought up to date before any part's prepare uses the database.
    if (auto migrated = server_store::migrate(parts->database); !migrated)
        return std::unexpected("cannot prepare the database: " + migrated.error());
    if (parts->vault.rotating())
        std::fprintf(stderr, "zintra-server: a key rotation is under way; finish it with `zintra-server admin "
                             "rotate-key`\n");
    // The hooks below are made before the workspace, the shares and the rest exist. They go
    // through this pointer when they are called, so they must not run until the parts they name
    // have been built.
    Parts* raw = parts.get();
    parts->strict_client = config.strict_client;
    server_auth::AccountHooks hooks;
    hooks.session_revoked = [raw](const std::string& session_id) { raw->session_revoked(session_id); };
    hooks.export_workspace = [raw](server_store::Connection& connection, const std::string& user_id) {
        return raw->workspace->export_collections(connection, user_id);
    };
    hooks.export_companies = [raw](server_store::Connection& connection, const std::string& user_id) {
        return raw->checkins->export_user(connection, user_id);
    };
    // Everything is erased on the caller's one connection, and the first failure ends the work and
    // is returned. A new part that keeps rows for a user must be added here, or they would stay
    // behind.
    hooks.erase_user_rows = [raw](server_store::Connection& connection,
                                  const std::string& user_id) -> std::expected<void, std::string> {
        TRY(server_ai::AiStore::erase_user(connection, user_id));
        TRY(server_workspace::Workspace::erase_user(connection, user_id));
        TRY(raw->shares->erase_user(connection, user_id));
        TRY(server_companies::Companies::erase_user(connection, user_id));
        TRY(server_automations::Automations::erase_user(connection, user_id));
        TRY(server_mail::MailWatch::erase_user(connection, user_id));
        TRY(server_integrations::Integrations::erase_user(connection, user_id));
        if (raw->remote_streams)
            TRY(server_cluster::RemoteStreams::erase_user(connection, user_id));
        return raw->attachments->erase_user(connection, user_id);
    };
    hooks.user_erased = [raw](const std::string&) { raw->attachments->discard_released(); };
    parts->accounts = std::make_unique<server_auth::Accounts>(parts->database, parts->vault, std::move(hooks));
    if (auto prepared = parts->accounts->prepare(); !prepared)
        return std::unexpected("cannot prepare the database: " + prepared.error());
    server_workspace::WorkspaceSettings settings;
    // Days to milliseconds in 64 bits: the default of 90 days gives 7,776,000,000, which a 32-bit
    // integer could not hold.
    settings.tombstone_retention_ms = config.tombstone_days * 24 * 3600 * 1000;
    settings.requests_per_six_seconds = config.workspace_requests_per_six_seconds;
    // Copied into each part that announces changes, so that all their notices take the same path,
    // through the bus when there is one.
    auto publish = [raw](const server_workspace::Notice& notice) { raw->publish(notice.user_id, notice_text(notice)); };
    parts->workspace = std::make_unique<server_workspace::Workspace>(parts->database, parts->vault, *parts->accounts,
                                                                     publish, settings);
    if (auto prepared = parts->workspace->prepare(); !prepared)
        return std::unexpected("cannot prepare the database: " + prepared.error());
    parts->shares = std::make_unique<server_sharing::Shares>(parts->database, parts->vault, *parts->accounts, publish);
    if (auto prepared = parts->shares->prepare(); !prepared)
        return std::unexpected("cannot prepare the database: " + prepared.error());
    // The shares are built after the workspace, so they cannot be given to its constructor.
    parts->workspace->set_shared_access(parts->shares.get());
    server_attachments::AttachmentSettings attachment_settings;
    // MiB to bytes: the default of 1024 becomes 1,073,741,824.
    attachment_settings.quota_bytes = config.attachment_quota_mib << 20;
    attachment_settings.blobs = config.blobs_path();
    attachment_settings.bucket = config.s3;
    parts->attachments = std::make_unique<server_attachments::Attachments>(
        parts->database, parts->vault, *parts->accounts, *parts->shares, config.data, attachment_settings);
    if (auto prepared = parts->attachments->prepare(); !prepared)
        return std::unexpected("cannot prepare the attachments: " + prepared.error());
    parts->assistant = std::make_unique<server_ai::Assistant>(config.ai, parts->database, parts->vault,
                                                              *parts->accounts, *parts->workspace, *parts->attachments);
    if (auto prepared = parts->assistant->prepare(); !prepared)
        return std::unexpected("cannot prepare the assistant: " + prepared.error());
    parts->voice = std::make_unique<server_voice::VoiceRelay>(*parts->accounts, *parts->assistant);
    server_collab::RoomSettings room_settings;
    room_settings.linger = config.collab_linger;
    parts->collab = std::make_unique<server_collab::NoteCollab>(parts->database, parts->vault, *parts->accounts,
                                                                *parts->shares, room_settings);
    parts->companies =
        std::make_unique<server_companies::Companies>(parts->database, *parts->accounts, *parts->workspace, publish);
    if (auto prepared = parts->companies->prepare(); !prepared)
        return std::unexpected("cannot prepare the companies: " + prepared.error());
    parts->checkins =
        std::make_unique<server_companies::Checkins>(parts->database, parts->vault, *parts->accounts, publish);
    server_automations::AutomationSettings automation_settings;
    automation_settings.scan_interval = config.automation_scan_interval;
    automation_settings.note_settle = config.automation_note_settle;
    automation_settings.shortest_interval_ms = config.automation_shortest_interval.count();
    parts->automations = std::make_unique<server_automations::Automations>(
        parts->database, *parts->accounts, *parts->workspace, *parts->assistant, automation_settings);
    if (auto prepared = parts->automations->prepare(); !prepared)
        return std::unexpected("cannot prepare the automations: " + prepared.error());
    // The two need each other: the automations are built on the workspace, and the workspace
    // reports its writes to them. The hook closes that circle once both exist.
    parts->workspace->set_write_hook(parts->automations->write_hook());
    auto integration_settings =
        server_integrations::read_integration_settings(config.integrations, "http://" + config.listen);
    if (!integration_settings)
        return std::unexpected("the integrations' settings are not valid: " + integration_settings.error());
    server_mail::MailSettings mail_settings;
    // Taken before the settings are moved into the integrations below, after which they must not
    // be read.
    mail_settings.plain_hosts = integration_settings->plain_imap_hosts;
    parts->mail = std::make_unique<server_mail::MailWatch>(parts->database, parts->vault, mail_settings);
    if (auto prepared = parts->mail->prepare(); !prepared)
        return std::unexpected("cannot prepare the mail reader: " + prepared.error());
    parts->automations->set_mail_watch(parts->mail.get());
    parts->integrations = std::make_unique<server_integrations::Integrations>(
        parts->database, parts->vault, *parts->accounts, std::move(*integration_settings), publish);
    if (auto prepared = parts->integrations->prepare(); !prepared)
        return std::unexpected("cannot prepare the integrations: " + prepared.error());
    // Joined after the parts are built and prepared, because messages from other processes may
    // reach them as soon as the bus starts.
    if (shared_database(config.database_location()))
        if (auto joined = parts->join_cluster(config.database_location(), config.key_path()); !joined)
            return std::unexpected("cannot reach the other server processes: " + joined.error());
    parts->add_routes();
    return parts;
}

std::expected<std::unique_ptr<Server>, std::string> Server::start(const Config& config, io_runtime::IoRuntime& runtime)
{
    // Read before assembling, so that a mistyped address is reported without creating the data
    // folder or opening the database.
    auto endpoint = read_endpoint(config.listen);
    if (!endpoint)
        return std::unexpected(endpoint.error());
    auto parts = TRY(assemble(config));
    Parts* raw = parts.get();
    // With TLS, the listener takes only the front's connections, on 127.0.0.1.
    const auto listen_on =
        config.serves_tls() ? asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0) : *endpoint;
    auto peers = config.serves_tls() ? std::make_shared<server_net::PeerNames>() : nullptr;
    // Before either branch below: a server behind its own TLS runs automations too.
    parts->automations->start();
    // The listener's constructor throws when it cannot bind, for example because the port is
    // taken; this turns that into an error value like the others.
    try {
        parts->listener = std::make_unique<server_net::Listener>(
            runtime, listen_on, [raw](const Request& request) { return raw->answer(request); }, server_net::Limits{},
            parts->requests, peers);
    } catch (const boost::system::system_error& error) {
        return std::unexpected("cannot listen on " + config.listen + ": " + error.code().message());
    }
    if (config.serves_tls()) {
        // Comes after the listener, because the front forwards to the port the listener was given
        // when it asked for any free one.
        parts->tls_front = TRY(server_net::TlsFront::start(runtime, *endpoint, {config.tls_cert, config.tls_key},
                                                           parts->listener->port(), peers));
        // The front's port is the one clients use; the listener's inner port is not reported.
        const std::uint16_t port = parts->tls_front->port();
        return std::unique_ptr<Server>(new Server(std::move(parts), port));
    }
    // Read before the parts are moved into the server, which leaves this pointer empty.
    const std::uint16_t port = parts->listener->port();
    return std::unique_ptr<Server>(new Server(std::move(parts), port));
}

// Has no listener, reports port 0 and starts no automations. With PostgreSQL it still joins the
// bus, so revocations and key changes made this way reach the running servers.
std::expected<std::unique_ptr<Server>, std::string> Server::open_offline(const Config& config)
{
    return std::unique_ptr<Server>(new Server(TRY(assemble(config)), 0));
}

Server::Server(std::unique_ptr<Parts> parts, std::uint16_t port)
    : parts_(std::move(parts))
    , port_(port)
{
}

// The program usually has called stop by now, so each step of stop must bear being run a second
// time.
Server::~Server() { stop(); }

std::uint16_t Server::port() const { return port_; }

// Does not wait for requests being handled; drain does that afterwards, while the runtime is still
// running to send their answers.
void Server::stop()
{
    // The listener goes now, while the runtime still runs: its acceptor must not outlive the runtime.
    parts_->tls_front.reset();
    parts_->listener.reset();
    parts_->requests->close();
    // The bus's handlers call the hub, the rooms and the assistant, so it stops before any of
    // these shuts down.
    if (parts_->bus)
        parts_->bus->stop();
    parts_->hub.shut_down();
    // A run under way stops before the assistant it runs on.
    parts_->automations->shut_down();
    // The agents' threads wake their streams' writers on the runtime, so they end before it does;
    // the voice conversations' work runs on the assistant's threads.
    parts_->voice->shut_down();
    parts_->assistant->shut_down();
    parts_->collab->rooms().shut_down();
    // Work still on the hashing, reading and sign-in threads answers through the runtime.
    parts_->attachments->shut_down();
    parts_->accounts->shut_down();
    parts_->integrations->shut_down();
}

std::size_t Server::open_sockets() const { return parts_->hub.open_sockets(); }

std::size_t Server::open_rooms() const { return parts_->collab->rooms().open_rooms(); }

std::size_t Server::requests_in_flight() const { return parts_->requests->count(); }

// Meant for after stop, since before it open sockets would keep the count above zero. An idle
// server returns true at once, even with a limit of zero. Otherwise it looks every 10 ms, so it
// may overrun the limit by about one such pause. The rooms are not waited for, and the steady
// clock keeps changes of the system time out of it.
bool Server::drain(std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (parts_->requests->count() > 0 || open_sockets() > 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The time is in milliseconds, the same unit as the retention set in assemble.
std::expected<void, std::string> Server::compact(std::int64_t now) { return parts_->workspace->compact(now); }

server_auth::Accounts& Server::accounts() { return *parts_->accounts; }

// The user keys and the accounts' sealed values are redone in one database write, and the
// attachments' files only after it has succeeded. If the files then fail, the rows stay resealed
// and the error is returned.
std::expected<void, std::string> Server::reseal_under_current_key()
{
    TRY(parts_->database.write<void>([this](server_store::Connection& connection) -> std::expected<void, std::string> {
        TRY(server_store::rewrap_user_keys(connection, parts_->vault));
        return parts_->accounts->reseal_successors(connection);
    }));
    return parts_->attachments->reseal_files();
}

std::expected<void, std::string> Server::spread_keys(const std::filesystem::path& key_file)
{
    // No other process shares the database, so reading the key file again here is enough.
    if (!parts_->key_holders)
        return parts_->vault.reload(key_file);
    return parts_->key_holders->spread(std::chrono::minutes(1));
}

// For SQLite only. It runs outside a transaction because SQLite refuses VACUUM inside one, and an
// existing target is refused first so that no earlier backup is touched.
std::expected<void, std::string> Server::backup(const std::filesystem::path& file)
{
    if (parts_->database.dialect() != "sqlite")
        return std::unexpected("a PostgreSQL database is backed up with pg_dump");
    if (std::filesystem::exists(file))
        return std::unexpected("the backup file " + file.string() + " already exists");
    // A consistent copy while the server keeps serving: VACUUM INTO reads one snapshot.
    return parts_->database.without_transaction<void>(
        [&](server_store::Connection& connection) -> std::expected<void, std::string> {
            // The path is bound as a parameter, so quotes in it need no escaping.
            TRY(connection.execute("VACUUM INTO ?1", {file.string()}));
            return {};
        });
}

// A restored database may be older than what clients have already read, so their positions in it
// no longer hold; expiring them makes clients read afresh.
std::expected<void, std::string> Server::restored()
{
    return parts_->workspace->expire_every_cursor(clock_time::now_millis());
}

}  // namespace server_main
