#pragma once
// The integrations this server offers. The services that sign in through
// their own web page are offered only where the administrator gave this
// server an OAuth client for them; the rest stand in the list as not
// available yet. Mailboxes connect with a form of credentials.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"

namespace server_integrations {

struct OAuthClient {
    std::string client_id;
    std::string client_secret;
    std::string authorize_url;
    std::string token_url;
    std::string scopes;
};

struct IntegrationSettings {
    // Where browsers reach this server, for the OAuth return address.
    std::string public_url;
    std::vector<std::pair<std::string, OAuthClient>> oauth;  // by provider id
    // Mail servers read without TLS, as a bridge on this machine is: none unless listed.
    std::vector<std::string> plain_imap_hosts;
};

// The settings file's "integrations" section: {"publicUrl", "oauth": {provider: {"clientId",
// "clientSecretFile", "authorizeUrl", "tokenUrl", "scopes"}}, "plainImapHosts": [host]}; the
// secret is read from its file.
std::expected<IntegrationSettings, std::string> read_integration_settings(const json::Value& section,
                                                                          std::string default_public_url);

enum class AuthKind { oauth, credentials, none };

struct Provider {
    std::string_view id;
    std::string_view name;
    std::string_view description;
    std::vector<std::string_view> tags;
    AuthKind kind;
};

const std::vector<Provider>& providers();
const Provider* find_provider(std::string_view id);
std::string_view auth_kind_name(AuthKind kind);
// The mailbox form's fields, as the catalogue lists them.
json::Value credential_fields();

}  // namespace server_integrations
