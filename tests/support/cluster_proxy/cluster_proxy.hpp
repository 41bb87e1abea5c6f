#pragma once
// A load balancer in small, on 127.0.0.1 before several server processes: each
// connection goes whole to one process (HTTP with its keep-alive requests, or a
// WebSocket), taken in turn, passing over one that refuses. A note's live-editing
// socket goes by its note id instead, so that the note's members meet in one room.
//
//   cluster_proxy::ClusterProxy proxy({first.port(), second.port()});
//   ... point the clients at proxy.base_url() ...
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace cluster_proxy {

class ClusterProxy {
public:
    explicit ClusterProxy(std::vector<std::uint16_t> upstream_ports);
    ~ClusterProxy();
    ClusterProxy(const ClusterProxy&) = delete;
    ClusterProxy& operator=(const ClusterProxy&) = delete;

    std::uint16_t port() const;
    std::string base_url() const;
    // The connections forwarded to each upstream so far, in the order given.
    std::vector<std::size_t> forwarded() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::thread runner_;
};

}  // namespace cluster_proxy
