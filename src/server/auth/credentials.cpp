/*
 * Checks e-mail addresses and password lengths, and makes and verifies password hashes with
 * libsodium. A hash string carries its own salt and cost settings, so verifying needs only that
 * string and the password. libsodium expects sodium_init to have run before these functions are
 * used.
 */
#include "server/auth/credentials.hpp"

#include <sodium.h>

#include <mutex>

#include "text/unicode_case.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace server_auth {
namespace {

// Three passes over 64 MiB: the moderate setting's 256 MiB is too much for a small host.
constexpr unsigned long long hash_passes = 3;
// Every hash in progress holds this much memory, so four at once need 256 MiB.
constexpr std::size_t hash_memory = crypto_pwhash_MEMLIMIT_INTERACTIVE;

std::size_t code_points(std::string_view text)
{
    // An undecodable byte counts as one character and moves the offset by one, so the loop ends on
    // any input.
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < text.size(); ++count) {
        auto point = text::decode_utf8_at(text, offset);
        offset += point ? point->length : 1;
    }
    return count;
}

}  // namespace

std::expected<Email, std::string> read_email(std::string_view text)
{
    std::string address(text::trim_white_space(text));
    auto at = address.find('@');
    // Exactly one @ with text on both sides; the 254 limit counts bytes, not characters.
    bool valid = at != std::string::npos && at > 0 && at + 1 < address.size() &&
                 address.find('@', at + 1) == std::string::npos && address.size() <= 254 &&
                 address.find_first_of(" \t\r\n") == std::string::npos;
    if (!valid)
        return std::unexpected("Email is invalid");
    return Email{address, text::unicode_lower(address)};
}

std::expected<void, std::string> check_password(std::string_view password)
{
    // Counted in code points: twelve "é" are 24 bytes but 12 characters, and pass.
    std::size_t length = code_points(password);
    if (length < 12)
        return std::unexpected("Password must be at least 12 characters");
    if (length > 128)
        return std::unexpected("Password must be at most 128 characters");
    return {};
}

std::expected<std::string, std::string> hash_password(std::string_view password)
{
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), hash_passes, hash_memory) != 0)
        return std::unexpected("the server ran out of memory while hashing a password");
    return std::string(hash);
}

bool verify_password(std::string_view hash, std::string_view password)
{
    // libsodium reads the hash as a C string, and a string_view need not end in a zero byte.
    std::string terminated(hash);
    return crypto_pwhash_str_verify(terminated.c_str(), password.data(), password.size()) == 0;
}

void verify_nothing(std::string_view password)
{
    // Made once with the same passes and memory as real hashes, so that checking against it costs
    // the same; concurrent first callers wait in call_once until it is there.
    static std::once_flag made;
    static std::string dummy;
    std::call_once(made, [] { dummy = hash_password("not the password of anybody").value_or(""); });
    (void)verify_password(dummy, password);
}

}  // namespace server_auth
