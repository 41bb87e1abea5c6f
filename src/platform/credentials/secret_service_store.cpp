// The Secret Service (GNOME Keyring, KWallet's bridge, KeePassXC ...) through
// libsecret. Each entry is one item of the default collection with the
// attributes service and account.
#include "platform/credentials/credential_store.hpp"

#include <libsecret/secret.h>

namespace platform::credentials {
namespace {

const SecretSchema* credential_schema()
{
    static const SecretSchema schema = {
        "com.zintra.app.Credential",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

std::string take_error(GError* error);

constexpr std::string_view locked_message = "The credential store is locked";

std::expected<std::optional<std::string>, std::string> secret_of(SecretItem* item)
{
    if (secret_item_get_locked(item))
        return std::unexpected(std::string(locked_message));
    SecretValue* value = secret_item_get_secret(item);
    if (!value)
        return std::unexpected(std::string("The credential store did not return the secret"));
    const gchar* text = secret_value_get_text(value);
    std::expected<std::optional<std::string>, std::string> result =
        text ? std::expected<std::optional<std::string>, std::string>(std::optional<std::string>(text))
             : std::unexpected(std::string("The stored secret is not text"));
    secret_value_unref(value);
    return result;
}

std::string take_error(GError* error)
{
    std::string message = error && error->message ? error->message : "the Secret Service failed";
    if (error)
        g_error_free(error);
    return message;
}

class SecretServiceStore final : public CredentialStore {
public:
    explicit SecretServiceStore(SecretService* service) : service_(service) {}
    ~SecretServiceStore() override { g_object_unref(service_); }
    SecretServiceStore(const SecretServiceStore&) = delete;
    SecretServiceStore& operator=(const SecretServiceStore&) = delete;

    std::expected<std::optional<std::string>, std::string>
    get(std::string_view service, std::string_view account) override
    {
        auto items = find_items(service, account, SECRET_SEARCH_LOAD_SECRETS);
        if (!items)
            return std::unexpected(items.error());
        std::expected<std::optional<std::string>, std::string> result = std::optional<std::string>{};
        if (*items)
            result = secret_of(SECRET_ITEM((*items)->data));
        g_list_free_full(*items, g_object_unref);
        return result;
    }

    std::expected<void, std::string>
    set(std::string_view service, std::string_view account, std::string_view secret) override
    {
        std::string service_text(service), account_text(account), secret_text(secret);
        std::string label = service_text + " " + account_text;
        GError* error = nullptr;
        bool stored = secret_password_store_sync(credential_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                 secret_text.c_str(), nullptr, &error, "service",
                                                 service_text.c_str(), "account", account_text.c_str(), nullptr);
        if (!stored || error)
            return std::unexpected(take_error(error));
        return {};
    }

    std::expected<void, std::string> remove(std::string_view service, std::string_view account) override
    {
        auto items = find_items(service, account, SECRET_SEARCH_NONE);
        if (!items)
            return std::unexpected(items.error());
        std::expected<void, std::string> result;
        for (GList* item = *items; item && result; item = item->next) {
            GError* error = nullptr;
            if (secret_item_get_locked(SECRET_ITEM(item->data)))
                result = std::unexpected(std::string(locked_message));
            else if (!secret_item_delete_sync(SECRET_ITEM(item->data), nullptr, &error))
                result = std::unexpected(take_error(error));
        }
        g_list_free_full(*items, g_object_unref);
        return result;
    }

private:
    // Every item of the entry, locked ones included: a collection that stays
    // locked (its unlock prompt dismissed) must read as an error, not as a
    // missing entry, or a caller might create a secret that replaces the
    // hidden one.
    std::expected<GList*, std::string> find_items(std::string_view service, std::string_view account,
                                                  SecretSearchFlags extra)
    {
        std::string service_text(service), account_text(account);
        GHashTable* attributes = secret_attributes_build(credential_schema(), "service", service_text.c_str(),
                                                         "account", account_text.c_str(), nullptr);
        GError* error = nullptr;
        auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | extra);
        GList* items = secret_service_search_sync(service_, credential_schema(), attributes, flags, nullptr, &error);
        g_hash_table_unref(attributes);
        if (error)
            return std::unexpected(take_error(error));
        return items;
    }

    SecretService* service_;
};

}  // namespace

std::expected<std::shared_ptr<CredentialStore>, std::string> open_secret_service_store()
{
    // Opening a session makes the service answer, so "nobody is listening"
    // shows here instead of at the first secret.
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (!service)
        return std::unexpected(take_error(error));
    // A keyring daemon started on demand in a session without a login keyring
    // answers, yet could only store after a prompt that nobody can see.
    SecretCollection* default_collection =
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    if (!default_collection) {
        g_object_unref(service);
        return std::unexpected(error ? take_error(error) : std::string("the Secret Service has no default collection"));
    }
    g_object_unref(default_collection);
    return std::shared_ptr<CredentialStore>(std::make_shared<SecretServiceStore>(service));
}

}  // namespace platform::credentials
