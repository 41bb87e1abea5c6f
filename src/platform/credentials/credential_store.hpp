#pragma once
// The operating system's credential store, reduced to what the program needs:
// one text per (service, account) pair.
//
// Every implementation is safe to call from any thread at the same time.
// "No entry" is a normal answer (an empty optional); a locked, unreachable or
// failing store is an error carrying the store's own message, never "no entry",
// so that callers never mistake a failure for a missing secret.
#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::credentials {

// The service name under which every entry of the program lives.
inline constexpr std::string_view app_service = "com.zintra.app";

class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // The stored text exactly as stored, std::nullopt when the entry does not exist.
    virtual std::expected<std::optional<std::string>, std::string> get(std::string_view service,
                                                                       std::string_view account) = 0;

    // Creates the entry or replaces its value. The text is stored as given.
    virtual std::expected<void, std::string> set(std::string_view service, std::string_view account,
                                                 std::string_view secret) = 0;

    // Deletes the entry; an entry that does not exist is no failure.
    virtual std::expected<void, std::string> remove(std::string_view service, std::string_view account) = 0;
};

// How long one Secret Service operation may take. Long enough to type a
// password at the keyring's unlock prompt; a prompt nobody can see then costs
// this much and an error, instead of a frozen program.
inline constexpr std::chrono::milliseconds secret_service_answer_limit = std::chrono::seconds(20);

// The user's store: the Secret Service when one answers on a session bus that
// is already running, otherwise the file store in
// g_get_user_data_dir()/com.zintra.app, announced with one warning line on
// standard error. It never starts a session bus or a keyring.
std::shared_ptr<CredentialStore> open_user_credential_store();

// The Secret Service through libsecret (entries labelled with the service and
// account). Fails when no session bus is running (it never starts one), when no
// Secret Service answers, or when the service has no default collection.
// Opening and every later operation fail with a time-out error after
// `answer_limit`; a time-out is never read as a missing entry.
std::expected<std::shared_ptr<CredentialStore>, std::string>
open_secret_service_store(std::chrono::milliseconds answer_limit = secret_service_answer_limit);

// A store kept in one file (mode 0600, its folder 0700). Safe across processes:
// every change rewrites the file atomically under an advisory lock.
std::shared_ptr<CredentialStore> open_file_credential_store(std::filesystem::path file);

// The file store's default place: g_get_user_data_dir()/com.zintra.app/credentials.json.
std::filesystem::path default_credential_file();

}  // namespace platform::credentials
