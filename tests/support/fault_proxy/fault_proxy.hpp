#pragma once
// An HTTP proxy on 127.0.0.1 in front of a server, which makes chosen requests
// meet the faults a network and a busy server bring: error statuses, a
// connection dropped before the request arrives, an answer lost after the server
// handled it, an answer cut off halfway, a slow reply, an access token the
// server no longer knows. Every other request passes unchanged.
//
//   fault_proxy::FaultProxy proxy(server_port);
//   proxy.inject(fault_proxy::Fault::LostAnswer, 3);   // every third request
//   ... point the client at proxy.base_url() ...
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace fault_proxy {

enum class Fault {
    ServerError,  // 500 with an error body, the server never asked
    Unavailable,  // 503, as a server in maintenance answers
    TooManyRequests,  // 429 with retryAfter
    DroppedConnection,  // closed before the request is forwarded
    LostAnswer,  // forwarded and handled, then closed without the answer
    CutAnswer,  // forwarded and handled, then half the answer and closed
    SlowReply,  // forwarded, the answer held back a while
    ExpiredToken,  // forwarded with an access token the server does not know, so it answers 401
};

inline constexpr std::array all_faults{Fault::ServerError,       Fault::Unavailable, Fault::TooManyRequests,
                                       Fault::DroppedConnection, Fault::LostAnswer,  Fault::CutAnswer,
                                       Fault::SlowReply,         Fault::ExpiredToken};

std::string_view fault_name(Fault fault);

class FaultProxy {
public:
    explicit FaultProxy(std::uint16_t upstream_port);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    std::string base_url() const;
    // From now on every `period`-th request whose path starts with `prefix`
    // meets `fault`. ExpiredToken takes a bearer token already used once for
    // expired, and it stays so after `clear`, until the client refreshes.
    void inject(Fault fault, unsigned period, std::string prefix = "/v1/");
    // Every request passes again (but those with a token taken for expired).
    void clear();
    // Requests that met a fault since the proxy started.
    std::size_t faults_met() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::thread runner_;
};

}  // namespace fault_proxy
