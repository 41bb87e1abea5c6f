/*
 * Decides whether a socket address, or an address written as text, counts as public. The text form
 * is parsed into a socket address and handed to the other overload, which sends IPv4 and IPv6 to
 * their own checks. Both checks work by exclusion: an address passes when no listed range holds
 * it.
 */
#include "server/mail/public_address.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace server_mail {
namespace {

// A range in host byte order: the addresses whose first `bits` bits equal those of `base`. The
// later bits of `base` must be zero, or nothing matches, and `bits` must be 1 to 32, as shifting a
// 32-bit value by 32 is undefined.
struct Block {
    std::uint32_t base;
    int bits;
};

constexpr std::uint32_t v4(std::uint8_t a, std::uint8_t b, std::uint8_t c = 0, std::uint8_t d = 0)
{
    return (std::uint32_t{a} << 24) | (std::uint32_t{b} << 16) | (std::uint32_t{c} << 8) | d;
}

constexpr std::array<Block, 13> non_public_v4{{
    {v4(0, 0), 8},  // this network
    {v4(10, 0), 8},  // private
    {v4(100, 64), 10},  // shared (carrier NAT)
    {v4(127, 0), 8},  // loopback
    {v4(169, 254), 16},  // link-local
    {v4(172, 16), 12},  // private
    {v4(192, 0, 0), 24},  // protocol assignments
    {v4(192, 0, 2), 24},  // documentation
    {v4(192, 168), 16},  // private
    {v4(198, 18), 15},  // benchmarking
    {v4(198, 51, 100), 24},  // documentation
    {v4(203, 0, 113), 24},  // documentation
    {v4(224, 0), 3},  // multicast, reserved and broadcast
}};

bool is_public_v4(std::uint32_t address)
{
    for (const Block& block : non_public_v4) {
        const std::uint32_t mask = ~std::uint32_t{0} << (32 - block.bits);
        if ((address & mask) == block.base)
            return false;
    }
    return true;
}

bool is_public_v6(const in6_addr& address)
{
    const std::uint8_t* bytes = address.s6_addr;
    static constexpr std::uint8_t mapped_prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(bytes, mapped_prefix, sizeof mapped_prefix) == 0)
        return is_public_v4(v4(bytes[12], bytes[13], bytes[14], bytes[15]));
    static constexpr std::uint8_t zero[12] = {};
    if (std::memcmp(bytes, zero, sizeof zero) == 0)
        return false;  // unspecified, loopback and the old IPv4-compatible form
    if ((bytes[0] & 0xfe) == 0xfc)
        return false;  // unique local
    // The prefix is 10 bits long, so the second byte counts with its top two bits only: fe80 to
    // febf match.
    if (bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80)
        return false;  // link-local
    if (bytes[0] == 0xff)
        return false;  // multicast
    if (bytes[0] == 0x20 && bytes[1] == 0x01 && bytes[2] == 0x0d && bytes[3] == 0xb8)
        return false;  // documentation
    return true;
}

}  // namespace

bool is_public_address(const sockaddr& address)
{
    if (address.sa_family == AF_INET) {
        sockaddr_in in{};
        std::memcpy(&in, &address, sizeof in);
        // Socket addresses hold network byte order, the table host byte order.
        return is_public_v4(ntohl(in.sin_addr.s_addr));
    }
    if (address.sa_family == AF_INET6) {
        sockaddr_in6 in6{};
        // The caller's object must be as large as its family says: this copy reads a whole
        // sockaddr_in6, which is longer than a plain sockaddr.
        std::memcpy(&in6, &address, sizeof in6);
        return is_public_v6(in6.sin6_addr);
    }
    return false;
}

bool is_public_address(std::string_view text)
{
    // inet_pton needs a terminated string, which a view does not promise.
    const std::string written(text);
    sockaddr_in in{};
    if (inet_pton(AF_INET, written.c_str(), &in.sin_addr) == 1) {
        in.sin_family = AF_INET;
        return is_public_address(reinterpret_cast<const sockaddr&>(in));
    }
    sockaddr_in6 in6{};
    if (inet_pton(AF_INET6, written.c_str(), &in6.sin6_addr) == 1) {
        in6.sin6_family = AF_INET6;
        return is_public_address(reinterpret_cast<const sockaddr&>(in6));
    }
    return false;
}

}  // namespace server_mail
