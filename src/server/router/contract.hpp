#pragma once
// The client's side of the protocol, as every request of the program keeps it:
// x-zintra-client on workspace, service and assistant requests but never on
// account requests; x-zintra-sync only as "v2" on a PUT or DELETE of an object;
// x-base-updated-at only on a note's PUT; a JSON content type exactly when a
// body comes. A breach is logged; a server started with --strict-client (as
// the end-to-end tests run it) answers it 400, so that a client that drifts
// from the protocol fails its tests rather than only the logs.
#include <string>
#include <vector>

#include "server/net/listener.hpp"

namespace server_router {

// A sentence for each rule the request breaks; none for a request as the client sends it.
std::vector<std::string> contract_breaches(const server_net::Request& request);

}  // namespace server_router
