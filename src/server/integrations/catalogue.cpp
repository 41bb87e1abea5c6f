/*
 * Holds the fixed list of integrations and reads the administrator's settings for them.
 * read_integration_settings checks the section step by step and stops at the first problem with a
 * sentence that names it; every OAuth client must match an entry of providers() that signs in
 * through OAuth. The list is built once and never changes, so the pointers find_provider hands out
 * stay valid for callers to keep.
 */
#include "server/integrations/catalogue.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "text/white_space.hpp"

namespace server_integrations {
namespace {

// Missing, of another kind and empty all give the same message, which starts with `where` to show
// which client is meant.
std::expected<std::string, std::string> text_at(const json::Value& object, const char* key, const std::string& where)
{
    if (!object.contains(key) || !object[key].is_string() || object[key].get<std::string>().empty())
        return std::unexpected(where + " needs \"" + key + "\"");
    return object[key].get<std::string>();
}

}  // namespace

std::expected<IntegrationSettings, std::string> read_integration_settings(const json::Value& section,
                                                                          std::string default_public_url)
{
    IntegrationSettings settings{std::move(default_public_url), {}, {}};
    if (section.is_null())
        return settings;
    if (!section.is_object())
        return std::unexpected("\"integrations\" is an object");
    if (section.contains("publicUrl")) {
        if (!section["publicUrl"].is_string())
            return std::unexpected("\"integrations\".\"publicUrl\" is a text");
        settings.public_url = section["publicUrl"].get<std::string>();
    }
    // return_address appends a path that begins with a slash, so all trailing ones are removed
    // here, two as well as one.
    while (settings.public_url.ends_with('/'))
        settings.public_url.pop_back();
    // A missing key reads as an empty list, while a value of the wrong kind is an error. A single
    // entry that is not a text refuses the whole list.
    const json::Value plain = section.value("plainImapHosts", json::Value::array());
    if (!plain.is_array() || !std::ranges::all_of(plain, [](const json::Value& host) { return host.is_string(); }))
        return std::unexpected("\"integrations\".\"plainImapHosts\" is a list of host names");
    for (const json::Value& host : plain)
        settings.plain_imap_hosts.push_back(host.get<std::string>());
    const json::Value oauth = section.value("oauth", json::Value::object());
    if (!oauth.is_object())
        return std::unexpected("\"integrations\".\"oauth\" is an object");
    for (const auto& [id, client] : oauth.items()) {
        const std::string where = "the OAuth client of " + id;
        // A misspelt id, or one that connects in another way such as "email", stops the reading,
        // so a client that could never be used does not go unnoticed.
        const Provider* provider = find_provider(id);
        if (!provider || provider->kind != AuthKind::oauth)
            return std::unexpected(id + " is not an integration that signs in through OAuth");
        if (!client.is_object())
            return std::unexpected(where + " is an object");
        OAuthClient made;
        auto client_id = text_at(client, "clientId", where);
        auto secret_file = text_at(client, "clientSecretFile", where);
        auto authorize_url = text_at(client, "authorizeUrl", where);
        auto token_url = text_at(client, "tokenUrl", where);
        // All four texts are read first and then checked in this order, so with several missing
        // the message names the first. The dereferences below rely on this loop.
        for (const auto* read : {&client_id, &secret_file, &authorize_url, &token_url})
            if (!*read)
                return std::unexpected(read->error());
        std::ifstream in(*secret_file);
        if (!in)
            return std::unexpected("cannot read " + where + "'s secret file " + *secret_file);
        std::string secret((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        made.client_id = *client_id;
        // A secret file often ends in a newline, which would otherwise be sent as part of the
        // secret.
        made.client_secret = std::string(text::trim_white_space(secret));
        made.authorize_url = *authorize_url;
        made.token_url = *token_url;
        // Scopes are optional. An absent value, or one that is not a text, becomes "", and connect
        // then leaves the scope parameter out.
        made.scopes = client.value("scopes", json::Value("")).is_string() ? client.value("scopes", "") : "";
        settings.oauth.emplace_back(id, std::move(made));
    }
    return settings;
}

// The order here is the order in which Integrations::list shows the entries. The ids are also
// stored in integration_connections.provider, so renaming one would cut existing connections off
// from their entry.
const std::vector<Provider>& providers()
{
    static const std::vector<Provider> all = {
        {"weather", "Weather", "Forecasts for your briefings and chat.", {"daily"}, AuthKind::none},
        {"github", "GitHub", "Issues and pull requests, for chat and briefings.", {"code"}, AuthKind::oauth},
        {"google_calendar", "Google Calendar", "Your events, for planning the day.", {"calendar"}, AuthKind::oauth},
        {"gmail", "Gmail", "Your inbox, read for chat and briefings.", {"mail"}, AuthKind::oauth},
        {"outlook", "Outlook", "Mail and calendar from Microsoft.", {"mail", "calendar"}, AuthKind::oauth},
        {"spotify", "Spotify", "What you listen to while you work.", {"music"}, AuthKind::oauth},
        {"email", "Email (IMAP)", "Any mailbox, read with an app password.", {"mail"}, AuthKind::credentials},
    };
    return all;
}

// Returns null for an unknown id; otherwise the pointer leads into the static list and nobody has
// to free it.
const Provider* find_provider(std::string_view id)
{
    for (const Provider& provider : providers())
        if (provider.id == id)
            return &provider;
    return nullptr;
}

std::string_view auth_kind_name(AuthKind kind)
{
    switch (kind) {
    case AuthKind::oauth:
        return "oauth";
    case AuthKind::credentials:
        return "credentials";
    case AuthKind::none:
        return "none";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new kind is not handled.
    return "none";
}

// The keys must match the ones mailbox_of reads, and the required flags mirror its checks: address
// and password must be filled in, while server and port may stay empty. The port's placeholder is
// the value an empty port gets.
json::Value credential_fields()
{
    auto field = [](const char* key, const char* label, const char* placeholder, bool secret, bool required) {
        return json::Value{
            {"key", key}, {"label", label}, {"placeholder", placeholder}, {"secret", secret}, {"required", required}};
    };
    return json::Value::array({field("username", "Email address", "you@example.com", false, true),
                               field("password", "App password", "xxxx xxxx xxxx xxxx", true, true),
                               field("imap_host", "IMAP server", "imap.example.com", false, false),
                               field("imap_port", "Port", "993", false, false)});
}

}  // namespace server_integrations
