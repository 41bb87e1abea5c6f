/*
 * Draws random identifiers from libsodium, initialising it on first use and ending the process if
 * that fails, and reads the system clock.
 */
#include "local_store/random.hpp"

#include <sodium.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace local_store {

void ensure_sodium()
{
    // The static's initialiser runs once, and threads arriving meanwhile wait for it; sodium_init
    // returns 1 when already initialised, so only a negative result is a failure.
    static const bool ready = [] {
        if (sodium_init() < 0) {
            // Without a working random source nothing can be stored safely.
            std::fputs("[zintra] libsodium could not be initialised\n", stderr);
            std::abort();
        }
        return true;
    }();
    (void)ready;
}

std::string new_operation_id()
{
    ensure_sodium();
    std::array<unsigned char, 16> bytes;
    randombytes_buf(bytes.data(), bytes.size());
    // The version goes in byte 6's high four bits and the variant in byte 8's top two: 0xFF
    // becomes 0x4F and 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        text.push_back(hex[bytes[i] >> 4]);
        text.push_back(hex[bytes[i] & 0x0F]);
    }
    return text;
}

std::int64_t now_epoch_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace local_store
