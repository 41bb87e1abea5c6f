#pragma once
// HTTPS and WSS on the server's own address, for a server that no reverse proxy
// stands in front of: each connection's TLS ends here, and its bytes travel on to
// the plain listener on 127.0.0.1, which learns the client's real address from
// the names kept here, so its limits per address still hold.
#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "io_runtime/io_runtime.hpp"

namespace server_net {

// Which client stands behind each connection the front made to the listener, by the
// front's local port of it.
class PeerNames {
public:
    void name(std::uint16_t port, std::string peer);
    void forget(std::uint16_t port);
    std::optional<std::string> find(std::uint16_t port) const;

private:
    mutable std::mutex mutex_;
    std::map<std::uint16_t, std::string> names_;
};

struct TlsFiles {
    std::filesystem::path certificate;  // PEM, the chain after the server's own
    std::filesystem::path key;  // PEM
};

class TlsFront {
public:
    // Listening once it answers; an error names a file that does not load or an
    // address that cannot be bound.
    static std::expected<std::unique_ptr<TlsFront>, std::string> start(io_runtime::IoRuntime& runtime,
                                                                       const boost::asio::ip::tcp::endpoint& endpoint,
                                                                       const TlsFiles& files, std::uint16_t inner_port,
                                                                       std::shared_ptr<PeerNames> peers);
    ~TlsFront();
    TlsFront(const TlsFront&) = delete;
    TlsFront& operator=(const TlsFront&) = delete;

    std::uint16_t port() const;
    // Stops accepting; the connections open end with their clients or the runtime.
    void close();

    struct State;

private:
    explicit TlsFront(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace server_net
