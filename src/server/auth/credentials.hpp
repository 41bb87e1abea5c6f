#pragma once
// The rules for e-mail addresses and passwords, with the sentences the sign-in
// gate recognises, and Argon2id hashing (libsodium's crypto_pwhash_str).
#include <expected>
#include <string>
#include <string_view>

namespace server_auth {

struct Email {
    std::string address;  // trimmed, as typed
    std::string folded;  // compared case-folded
};

// "Email is invalid" unless `local@domain`.
std::expected<Email, std::string> read_email(std::string_view text);
// "Password must be at least 12 characters" / "... at most 128 characters".
std::expected<void, std::string> check_password(std::string_view password);

// Slow on purpose: run these off the request threads.
std::expected<std::string, std::string> hash_password(std::string_view password);
bool verify_password(std::string_view hash, std::string_view password);
// Spends what a verification spends, so that an unknown address answers no faster.
void verify_nothing(std::string_view password);

}  // namespace server_auth
