/*
 * Carries short texts between processes over two PostgreSQL connections, one that listens and one
 * that sends. Handlers have to be registered before start(), because the listener thread then
 * reads them without a lock. send() puts this process's node name and a space before the text, and
 * the listener splits them off to tell its own messages from others'. The same thread makes a cut
 * listening connection again and then calls the lost handler. stop() wakes the thread through a
 * pipe and joins it.
 */
#include "server/cluster/bus.hpp"

#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <random>

namespace server_cluster {
namespace {

using Pg = std::unique_ptr<PGconn, void (*)(PGconn*)>;
using PgResult = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// Named for its process, so that the other processes see from the database's list of
// sessions whether that process still runs.
std::expected<Pg, std::string> open(const std::string& url, const std::string& node)
{
    const std::string name = Bus::session_name(node);
    const char* keywords[] = {"dbname", "application_name", nullptr};
    const char* values[] = {url.c_str(), name.c_str(), nullptr};
    // The 1 lets "dbname" hold a whole connection URL. The session name follows it in the arrays,
    // so it wins over one given in the URL.
    Pg connection(PQconnectdbParams(keywords, values, 1), PQfinish);
    if (PQstatus(connection.get()) != CONNECTION_OK)
        return std::unexpected("cannot connect to PostgreSQL: " + std::string(PQerrorMessage(connection.get())));
    // libpq would otherwise print the server's notices to stderr.
    PQsetNoticeProcessor(
        connection.get(), [](void*, const char*) {}, nullptr);
    return connection;
}

std::expected<void, std::string> run(PGconn* connection, const std::string& sql,
                                     const std::vector<std::string>& params = {})
{
    std::vector<const char*> values;
    for (const auto& param : params)
        values.push_back(param.c_str());
    PgResult result(PQexecParams(connection, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                 nullptr, nullptr, 0),
                    PQclear);
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return std::unexpected(std::string(PQresultErrorMessage(result.get())));
    return {};
}

// Random, so that a restarted process is another node.
std::string random_node()
{
    std::random_device random;
    // Two numbers of 8 hex digits and the closing zero: 8 + 8 + 1 = 17. The name holds no space,
    // which the listener relies on to find its end.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%08x%08x", random(), random());
    return hex;
}

}  // namespace

struct Bus::Connections {
    std::string url;
    Pg listening;
    Pg sending;
};

// An empty node gives the prefix shared by all these sessions, for queries that look for running
// processes.
std::string Bus::session_name(std::string_view node) { return "zintra-server " + std::string(node); }

std::expected<std::unique_ptr<Bus>, std::string> Bus::connect(const std::string& url)
{
    std::string node = random_node();
    auto listening = open(url, node);
    if (!listening)
        return std::unexpected(listening.error());
    auto sending = open(url, node);
    if (!sending)
        return std::unexpected(sending.error());
    return std::unique_ptr<Bus>(new Bus(
        std::make_unique<Connections>(Connections{url, std::move(*listening), std::move(*sending)}), std::move(node)));
}

Bus::Bus(std::unique_ptr<Connections> connections, std::string node)
    : connections_(std::move(connections))
    , node_(std::move(node))
{
}

Bus::~Bus() { stop(); }

void Bus::on(const std::string& channel, Handler handler, Heard heard)
{
    handlers_[channel] = std::move(handler);
    if (heard == Heard::all)
        heard_from_all_.insert(channel);
}

void Bus::on_lost(std::function<void()> lost) { lost_ = std::move(lost); }

std::expected<void, std::string> Bus::start()
{
    // The name goes into the SQL unquoted, where PostgreSQL folds it to lower case, while send()
    // passes it as it is: a channel has to be a plain lower-case identifier.
    for (const auto& [channel, handler] : handlers_)
        if (auto listened = run(connections_->listening.get(), "LISTEN " + channel); !listened)
            return std::unexpected(listened.error());
    if (pipe2(wake_, O_CLOEXEC) != 0)
        return std::unexpected("cannot make the bus's wake-up pipe");
    listener_ = std::thread([this] { listen_until_stopped(); });
    return {};
}

// The thread polls the pipe, so it is joined before the ends are closed. Setting them to -1 lets
// the destructor call this again. A handler must not call it, since the thread would then join
// itself.
void Bus::stop()
{
    if (listener_.joinable()) {
        (void)!::write(wake_[1], "x", 1);
        listener_.join();
    }
    for (int& end : wake_)
        if (end >= 0) {
            ::close(end);
            end = -1;
        }
}

std::expected<void, std::string> Bus::send(std::string_view channel, std::string_view text)
{
    if (text.size() > max_text)
        return std::unexpected("a message for the other processes is too long");
    // Two threads must not use one libpq connection at once. A break noticed during this send
    // comes back as an error, and the next send reconnects.
    std::lock_guard lock(sending_);
    PGconn* connection = connections_->sending.get();
    if (PQstatus(connection) == CONNECTION_BAD)
        PQreset(connection);
    // max_text leaves room for the name and the space: 16 + 1 + 7000 = 7017 bytes, under the 8000.
    return run(connection, "SELECT pg_notify($1, $2)", {std::string(channel), node_ + " " + std::string(text)});
}

void Bus::listen_until_stopped()
{
    for (;;) {
        PGconn* connection = connections_->listening.get();
        std::array<pollfd, 2> waits{pollfd{PQsocket(connection), POLLIN, 0}, pollfd{wake_[0], POLLIN, 0}};
        // A cut connection has no socket: it is tried again every second.
        const int ready = waits[0].fd < 0 ? ::poll(waits.data() + 1, 1, 1000) : ::poll(waits.data(), 2, -1);
        if (ready < 0 && errno != EINTR)
            return;
        if (waits[1].revents & POLLIN)
            return;
        if (PQstatus(connection) == CONNECTION_BAD || !PQconsumeInput(connection)) {
            PQreset(connection);
            if (PQstatus(connection) != CONNECTION_OK)
                continue;
            // The new session listens to nothing yet. lost_() comes after this, so that changes
            // made while clients read again can be heard.
            for (const auto& [channel, handler] : handlers_)
                (void)run(connection, "LISTEN " + channel);
            lost_();
            continue;
        }
        while (PGnotify* notice = PQnotifies(connection)) {
            const std::string channel = notice->relname;
            std::string_view text = notice->extra;
            const auto space = text.find(' ');
            const bool own = space == std::string_view::npos || text.substr(0, space) == node_;
            const std::string body(space == std::string_view::npos ? std::string_view() : text.substr(space + 1));
            // `text` points into the notice, so the name is compared and the body copied before
            // the notice is freed.
            PQfreemem(notice);
            if (own && !heard_from_all_.contains(channel))
                continue;
            // Handlers run here one after another: a slow one holds up later messages, and stop()
            // as well.
            if (auto handler = handlers_.find(channel); handler != handlers_.end())
                handler->second(body);
        }
    }
}

}  // namespace server_cluster
