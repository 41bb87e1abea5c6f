#pragma once
// Whether an address is one of the public internet's. A mailbox host is whatever
// a user enters, so without this rule the server would connect on the user's
// behalf to itself, its database or anything else on its own networks.
#include <sys/socket.h>

#include <string_view>

namespace server_mail {

// False for loopback, private, shared, link-local, unique-local, multicast,
// reserved and unspecified addresses (IPv4 inside IPv6 judged as IPv4), and for
// anything that is not IPv4 or IPv6.
bool is_public_address(const sockaddr& address);
// The same for an address written out ("192.0.2.1", "::1"); false for a text that is none.
bool is_public_address(std::string_view text);

}  // namespace server_mail
