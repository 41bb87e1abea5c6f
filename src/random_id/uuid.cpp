/*
 * Fills 16 bytes from the kernel's random source, stamps the UUID version and variant into them
 * and spells them as dashed hexadecimal.
 */
#include "random_id/uuid.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace random_id {

std::expected<std::string, std::string> new_uuid()
{
    std::array<unsigned char, 16> bytes;
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may deliver fewer bytes than asked, so each round requests only the rest; a
        // signal's interruption is simply retried.
        ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::unexpected(fmt::format("the system's random source failed: {}", std::strerror(errno)));
        filled += static_cast<std::size_t>(got);
    }
    // Version 4 and the standard variant overwrite six bits: 0xff becomes 0x4f here and 0xbf in
    // byte 8.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    std::string id;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            id += '-';
        id += fmt::format("{:02x}", bytes[i]);
    }
    return id;
}

}  // namespace random_id
