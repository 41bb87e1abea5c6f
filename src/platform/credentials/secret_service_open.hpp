#pragma once
// Opening the Secret Service, with the two ways it can fail told apart: no
// service at all (the file store may take its place) and a service that did
// not answer in time (it exists and may hold the secrets, so nothing may take
// its place).
#include "platform/credentials/credential_store.hpp"

namespace platform::credentials {

struct SecretServiceOpenError {
    bool no_answer = false;  // the service exists but did not answer within the limit
    std::string message;
};

std::expected<std::shared_ptr<CredentialStore>, SecretServiceOpenError>
try_open_secret_service(std::chrono::milliseconds answer_limit);

// A Secret Service that did not answer when the program asked for it: every
// operation tries to open it again and fails with the open's error until it
// answers, then uses it from there on.
std::shared_ptr<CredentialStore> reopening_secret_service_store(std::chrono::milliseconds answer_limit);

// open_user_credential_store with a time limit of the caller's choice.
std::shared_ptr<CredentialStore> open_user_credential_store_within(std::chrono::milliseconds answer_limit);

}  // namespace platform::credentials
