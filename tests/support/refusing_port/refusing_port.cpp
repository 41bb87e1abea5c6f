#include "refusing_port/refusing_port.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fmt/format.h>

namespace refusing_port {

RefusingPort::RefusingPort()
    : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    if (socket_ < 0)
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address asks for port 0, so the kernel picks a free one and getsockname reads it
    // back.
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Kept before close can overwrite errno.
        const int error = errno;
        ::close(socket_);
        throw std::runtime_error(std::string("bind: ") + std::strerror(error));
    }
    port_ = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort() { ::close(socket_); }

std::string RefusingPort::base_url() const { return fmt::format("http://127.0.0.1:{}/v1", port_); }

}  // namespace refusing_port
