#include "platform/credentials/credential_store.hpp"
#include "platform/credentials/secret_service_open.hpp"

#include <glib.h>

#include <iostream>

namespace platform::credentials {

std::filesystem::path default_credential_file()
{
    return std::filesystem::path(g_get_user_data_dir()) / "com.zintra.app" / "credentials.json";
}

std::shared_ptr<CredentialStore> open_user_credential_store()
{
    return open_user_credential_store_within(secret_service_answer_limit);
}

std::shared_ptr<CredentialStore> open_user_credential_store_within(std::chrono::milliseconds answer_limit)
{
    auto secret_service = try_open_secret_service(answer_limit);
    if (secret_service)
        return *secret_service;
    // A service that exists but is slow to answer may hold the user's secrets:
    // the file store in its place would start an empty vault beside them.
    if (secret_service.error().no_answer) {
        std::cerr << "Warning: the Secret Service did not answer (" << secret_service.error().message
                  << "); credentials stay unavailable until it does\n";
        return reopening_secret_service_store(answer_limit);
    }
    auto file = default_credential_file();
    std::cerr << "Warning: no Secret Service answered (" << secret_service.error().message
              << "); keeping credentials in " << file.string() << ", readable only by you\n";
    return open_file_credential_store(file);
}

}  // namespace platform::credentials
