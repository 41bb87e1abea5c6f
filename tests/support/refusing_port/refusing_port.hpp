#pragma once

#include <cstdint>
#include <string>

namespace refusing_port {

// A loopback port that refuses every connection for as long as this object lives: the
// socket is bound but never listens. A port merely closed again can be taken by another
// test's server meanwhile, which then answers in the refusing peer's place.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>/v1", as the fake servers name their base.
    std::string base_url() const;

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace refusing_port
