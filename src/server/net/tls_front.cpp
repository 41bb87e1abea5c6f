/*
 * Accepts TLS connections and relays their decrypted bytes to a plain listener on loopback, and
 * the answers back. The shared State holds the acceptor, the TLS context and the peer names, and
 * the coroutines own a reference to it, so it outlives the TlsFront object while they run. An
 * accept loop spawns one relay for each connection. The relay shakes hands, records the client's
 * address under its own local port, connects inward and copies both ways until either side ends.
 */
#include "server/net/tls_front.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <array>
#include <chrono>

namespace server_net {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;
// Errors come back as values beside the result, so a dropped connection is handled by a plain
// check and does not throw out of the coroutine.
constexpr auto as_tuple = asio::as_tuple(asio::use_awaitable);
constexpr auto handshake_time = std::chrono::seconds(30);

using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// Copies one direction until it ends, then ends both.
template <class From, class To>
asio::awaitable<void> copy(From& from, To& to, const std::function<void()>& end_both)
{
    std::array<char, 16 * 1024> chunk{};
    for (;;) {
        auto [read_error, read] = co_await from.async_read_some(asio::buffer(chunk), as_tuple);
        if (read_error || read == 0)
            break;
        // The whole chunk is written before the next read, so a slow receiver holds the sender
        // back and one direction buffers at most 16 KiB here.
        auto [write_error, written] = co_await asio::async_write(to, asio::buffer(chunk.data(), read), as_tuple);
        if (write_error)
            break;
    }
    // Reached on a failed read, an end of stream and a failed write alike. Without it the opposite
    // copy could wait for ever on a peer that has nothing more to say.
    end_both();
}

}  // namespace

void PeerNames::name(std::uint16_t port, std::string peer)
{
    std::lock_guard lock(mutex_);
    names_[port] = std::move(peer);
}

void PeerNames::forget(std::uint16_t port)
{
    std::lock_guard lock(mutex_);
    names_.erase(port);
}

std::optional<std::string> PeerNames::find(std::uint16_t port) const
{
    std::lock_guard lock(mutex_);
    auto found = names_.find(port);
    if (found == names_.end())
        return std::nullopt;
    // A copy leaves the lock, so a later forget() cannot pull the string from under the caller.
    return found->second;
}

struct TlsFront::State {
    State(io_runtime::IoRuntime& runtime_in, const tcp::endpoint& endpoint, std::uint16_t inner_port_in,
          std::shared_ptr<PeerNames> peers_in)
        : runtime(runtime_in)
        , strand(runtime.new_strand())
        , acceptor(strand, endpoint)
        , inner_port(inner_port_in)
        , peers(std::move(peers_in))
    {
    }

    io_runtime::IoRuntime& runtime;
    io_runtime::Strand strand;
    tcp::acceptor acceptor;  // touched only on `strand`
    asio::ssl::context tls{asio::ssl::context::tls_server};
    std::uint16_t inner_port;
    std::shared_ptr<PeerNames> peers;

    static asio::awaitable<void> listen(std::shared_ptr<State> state);
    static asio::awaitable<void> relay(std::shared_ptr<State> state, tcp::socket socket);
};

asio::awaitable<void> TlsFront::State::listen(std::shared_ptr<State> state)
{
    for (;;) {
        // Each connection on a strand of its own: its two directions share one TLS stream.
        auto connection = state->runtime.new_strand();
        auto [error, socket] = co_await state->acceptor.async_accept(connection, as_tuple);
        // Closing the acceptor aborts a waiting accept. The second test covers an accept that had
        // already completed when the close ran: its socket is dropped and the loop still ends.
        if (error == asio::error::operation_aborted || !state->acceptor.is_open())
            co_return;
        if (error)
            continue;
        state->runtime.spawn("tls connection", connection, relay(state, std::move(socket)));
    }
}

asio::awaitable<void> TlsFront::State::relay(std::shared_ptr<State> state, tcp::socket socket)
{
    boost::system::error_code peer_error;
    const std::string peer = socket.remote_endpoint(peer_error).address().to_string();
    auto executor = socket.get_executor();
    TlsStream client(beast::tcp_stream(std::move(socket)), state->tls);
    // Limits the handshake to 30 seconds, so a client that connects and stays silent does not hold
    // its socket open. The limit is lifted afterwards, since a relayed WebSocket may be idle for
    // long.
    beast::get_lowest_layer(client).expires_after(handshake_time);
    auto [handshake_error] = co_await client.async_handshake(asio::ssl::stream_base::server, as_tuple);
    if (handshake_error)
        co_return;
    beast::get_lowest_layer(client).expires_never();
    // Bound before it connects, so that its port is named before the listener accepts it.
    tcp::socket inner(executor);
    boost::system::error_code bound;
    inner.open(tcp::v4(), bound);
    if (!bound)
        inner.bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0), bound);
    if (bound)
        co_return;
    // Port 0 in the bind let the system choose, so the number has to be read back before it can
    // serve as the key.
    const std::uint16_t local_port = inner.local_endpoint(bound).port();
    state->peers->name(local_port, peer);
    auto [connect_error] =
        co_await inner.async_connect(tcp::endpoint(asio::ip::address_v4::loopback(), state->inner_port), as_tuple);
    if (!connect_error) {
        auto end_both = [&client, &inner] {
            boost::system::error_code ignored;
            beast::get_lowest_layer(client).socket().close(ignored);
            inner.close(ignored);
        };
        using namespace asio::experimental::awaitable_operators;
        // Waits for both copies, which borrow the two streams and the lambda from this frame.
        // Whichever ends first closes both sockets, and that fails the other's pending operation,
        // so the pair finishes together.
        co_await (copy(client, inner, end_both) && copy(inner, client, end_both));
    }
    // Also runs after a failed connect, so that no name stays behind for it.
    state->peers->forget(local_port);
}

std::expected<std::unique_ptr<TlsFront>, std::string> TlsFront::start(io_runtime::IoRuntime& runtime,
                                                                      const tcp::endpoint& endpoint,
                                                                      const TlsFiles& files, std::uint16_t inner_port,
                                                                      std::shared_ptr<PeerNames> peers)
{
    std::shared_ptr<State> state;
    try {
        // The acceptor's constructor opens, binds and listens, and throws when the address is
        // taken. Clients that connect from here on wait in the system's backlog until the accept
        // loop is spawned below. If a certificate or key fails to load first, dropping the state
        // frees the address again.
        state = std::make_shared<State>(runtime, endpoint, inner_port, std::move(peers));
    } catch (const boost::system::system_error& error) {
        return std::unexpected("cannot listen on " + endpoint.address().to_string() + ":" +
                               std::to_string(endpoint.port()) + ": " + error.code().message());
    }
    boost::system::error_code loaded;
    state->tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                           asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                           asio::ssl::context::no_tlsv1_1);
    state->tls.use_certificate_chain_file(files.certificate.string(), loaded);
    if (loaded)
        return std::unexpected("cannot load the TLS certificate " + files.certificate.string() + ": " +
                               loaded.message());
    state->tls.use_private_key_file(files.key.string(), asio::ssl::context::pem, loaded);
    if (loaded)
        return std::unexpected("cannot load the TLS key " + files.key.string() + ": " + loaded.message());
    runtime.spawn("tls listener", state->strand, State::listen(state));
    return std::unique_ptr<TlsFront>(new TlsFront(std::move(state)));
}

TlsFront::TlsFront(std::shared_ptr<State> state)
    : state_(std::move(state))
{
}

TlsFront::~TlsFront() { close(); }

// Asks the socket itself, so a front started on port 0 reports the port the system gave it.
std::uint16_t TlsFront::port() const { return state_->acceptor.local_endpoint().port(); }

void TlsFront::close()
{
    // The acceptor belongs to the strand, so the close is posted there. The lambda has its own
    // reference to the state because the destructor calls this too, and the TlsFront may be gone
    // when it runs.
    state_->runtime.post(state_->strand, [state = state_] {
        boost::system::error_code ignored;
        state->acceptor.close(ignored);
    });
}

}  // namespace server_net
