#include "platform/credentials/credential_store.hpp"

#include <glib.h>

#include <iostream>

namespace platform::credentials {

std::filesystem::path default_credential_file()
{
    return std::filesystem::path(g_get_user_data_dir()) / "com.zintra.app" / "credentials.json";
}

std::shared_ptr<CredentialStore> open_user_credential_store()
{
    auto secret_service = open_secret_service_store();
    if (secret_service)
        return *secret_service;
    auto file = default_credential_file();
    std::cerr << "Warning: no Secret Service answered (" << secret_service.error()
              << "); keeping credentials in " << file.string() << ", readable only by you\n";
    return open_file_credential_store(file);
}

}  // namespace platform::credentials
