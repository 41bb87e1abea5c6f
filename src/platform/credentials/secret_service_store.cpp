// The Secret Service (GNOME Keyring, KWallet's bridge, KeePassXC ...) through
// libsecret. Each entry is one item of the default collection with the
// attributes service and account.
//
// Every call goes through libsecret's asynchronous API on a worker with a
// time limit: a keyring that waits for an unlock prompt nobody answers, or a
// service that never replies, must not freeze the thread that asked.
#include "platform/credentials/bounded_call.hpp"
#include "platform/credentials/credential_store.hpp"
#include "platform/credentials/secret_service_open.hpp"
#include "platform/credentials/session_bus.hpp"

#include <libsecret/secret.h>

#include <mutex>

namespace platform::credentials {
namespace {

// Static, so the pointer stays valid for a worker that is still running after its caller has given
// up. The entry with the null name ends the attribute list.
const SecretSchema* credential_schema()
{
    static const SecretSchema schema = {"com.zintra.app.Credential",
                                        SECRET_SCHEMA_NONE,
                                        {
                                            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// Gives back one GObject reference. It serves as the deleter of Owned and of the shared Service
// pointer.
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Owned = std::unique_ptr<T, ObjectUnref>;

// Frees the list nodes and gives back one reference per item. libsecret returns an empty list as a
// null pointer, for which unique_ptr doesn't run the deleter.
struct ItemListFree {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListFree>;

using Service = std::shared_ptr<SecretService>;

constexpr std::string_view locked_message = "The credential store is locked";

// Takes ownership of the error and frees it, so the caller must not use it afterwards. Null is
// accepted and gives a general message.
std::string take_error(GError* error)
{
    std::string message = error && error->message ? error->message : "the Secret Service failed";
    if (error)
        g_error_free(error);
    return message;
}

std::expected<std::optional<std::string>, std::string> secret_of(SecretItem* item)
{
    // A locked item is reported before its secret is asked for, so the caller learns the real
    // cause and not merely that no secret came back.
    if (secret_item_get_locked(item))
        return std::unexpected(std::string(locked_message));
    SecretValue* value = secret_item_get_secret(item);
    if (!value)
        return std::unexpected(std::string("The credential store did not return the secret"));
    // The text belongs to the value, and is null when the value isn't plain text. It is copied
    // into the result before the reference is given up below.
    const gchar* text = secret_value_get_text(value);
    std::expected<std::optional<std::string>, std::string> result =
        text ? std::expected<std::optional<std::string>, std::string>(std::optional<std::string>(text))
             : std::unexpected(std::string("The stored secret is not text"));
    secret_value_unref(value);
    return result;
}

// The entry's identity as kept by the worker: owned copies, because a worker
// that outlives its caller's time limit must not read the caller's memory.
struct Entry {
    std::string service;
    std::string account;

    // Builds a new table on each call; the caller has to release it. The final null ends the
    // argument list.
    GHashTable* attributes() const
    {
        return secret_attributes_build(credential_schema(), "service", service.c_str(), "account", account.c_str(),
                                       nullptr);
    }
};

// Every item of the entry, locked ones included: a collection that stays
// locked (its unlock prompt dismissed) must read as an error, not as a
// missing entry, or a caller might create a secret that replaces the hidden one.
std::expected<ItemList, std::string> find_items(CallScope& scope, SecretService* service, const Entry& entry,
                                                SecretSearchFlags extra)
{
    GHashTable* attributes = entry.attributes();
    // SECRET_SEARCH_ALL asks for every match instead of the first alone, and SECRET_SEARCH_UNLOCK
    // tries to unlock what is locked, which may show a prompt. Callers add
    // SECRET_SEARCH_LOAD_SECRETS only when they need the secrets.
    auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | extra);
    // Capturing by reference works because wait() returns only after the result has arrived, so
    // the locals outlive the call. Once the time limit cancels the call, a result still comes,
    // carrying an error.
    GAsyncResult* result = scope.wait([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
        secret_service_search(service, credential_schema(), attributes, flags, cancellable, done, data);
    });
    g_hash_table_unref(attributes);
    GError* error = nullptr;
    ItemList items(secret_service_search_finish(service, result, &error));
    g_object_unref(result);
    // An error must be told apart from an empty list, since only the latter means that the entry
    // doesn't exist.
    if (error)
        return std::unexpected(take_error(error));
    return items;
}

std::expected<std::optional<std::string>, std::string> read_entry(CallScope& scope, SecretService* service,
                                                                  const Entry& entry)
{
    // The secrets are loaded during the search, so secret_of() needs no further call to the
    // service.
    auto items = find_items(scope, service, entry, SECRET_SEARCH_LOAD_SECRETS);
    if (!items)
        return std::unexpected(items.error());
    if (!*items)
        return std::optional<std::string>{};
    // If several items match, the first in the list is the one read.
    return secret_of(SECRET_ITEM((*items)->data));
}

std::expected<void, std::string> write_entry(CallScope& scope, SecretService* service, const Entry& entry,
                                             const std::string& secret)
{
    // The label is for people who look through their keyring; lookups go by the attributes alone.
    std::string label = entry.service + " " + entry.account;
    GHashTable* attributes = entry.attributes();
    // The content type matters on the way back: secret_of() gets text only from a value marked as
    // plain text.
    SecretValue* value = secret_value_new(secret.c_str(), -1, "text/plain");
    GAsyncResult* result = scope.wait([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
        // An item with the same attributes is replaced, so setting an entry twice doesn't leave
        // two.
        secret_service_store(service, credential_schema(), attributes, SECRET_COLLECTION_DEFAULT, label.c_str(), value,
                             cancellable, done, data);
    });
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    GError* error = nullptr;
    bool stored = secret_service_store_finish(service, result, &error);
    g_object_unref(result);
    if (!stored || error)
        return std::unexpected(take_error(error));
    return {};
}

// Deletes a single item and waits for the answer. An item that is still locked after the search is
// refused with the same message as on reading.
std::expected<void, std::string> delete_item(CallScope& scope, SecretItem* item)
{
    if (secret_item_get_locked(item))
        return std::unexpected(std::string(locked_message));
    GAsyncResult* result = scope.wait([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
        secret_item_delete(item, cancellable, done, data);
    });
    GError* error = nullptr;
    bool deleted = secret_item_delete_finish(item, result, &error);
    g_object_unref(result);
    if (!deleted)
        return std::unexpected(take_error(error));
    return {};
}

// Removes every item that matches, so no duplicate is left to be found by a later read. An empty
// list skips the loop and counts as success. The first failure ends the loop, and items deleted
// before it stay deleted. The search and all deletions share the one time limit of the scope.
std::expected<void, std::string> delete_entry(CallScope& scope, SecretService* service, const Entry& entry)
{
    auto items = find_items(scope, service, entry, SECRET_SEARCH_NONE);
    if (!items)
        return std::unexpected(items.error());
    for (GList* item = items->get(); item; item = item->next)
        if (auto deleted = delete_item(scope, SECRET_ITEM(item->data)); !deleted)
            return deleted;
    return {};
}

// Each operation runs on a worker thread of its own through run_within and shares nothing but the
// service object. The store has no mutex and no state that changes after construction.
class SecretServiceStore final : public CredentialStore {
public:
    SecretServiceStore(Service service, std::chrono::milliseconds answer_limit)
        : service_(std::move(service))
        , answer_limit_(answer_limit)
    {
    }

    std::expected<std::optional<std::string>, std::string> get(std::string_view service,
                                                               std::string_view account) override
    {
        // The worker may still run after this call has timed out, or after the store itself is
        // gone. It therefore captures its own copies of the strings and its own share of the
        // service, and never this object.
        return run_within<std::optional<std::string>>(
            answer_limit_, [store = service_, entry = Entry{std::string(service), std::string(account)}](
                               CallScope& scope) { return read_entry(scope, store.get(), entry); });
    }

    std::expected<void, std::string> set(std::string_view service, std::string_view account,
                                         std::string_view secret) override
    {
        // The secret is copied for the same reason as the names: the view belongs to the caller.
        return run_within<void>(
            answer_limit_,
            [store = service_, entry = Entry{std::string(service), std::string(account)},
             text = std::string(secret)](CallScope& scope) { return write_entry(scope, store.get(), entry, text); });
    }

    std::expected<void, std::string> remove(std::string_view service, std::string_view account) override
    {
        return run_within<void>(answer_limit_,
                                [store = service_, entry = Entry{std::string(service), std::string(account)}](
                                    CallScope& scope) { return delete_entry(scope, store.get(), entry); });
    }

private:
    // Shared, so that a late worker keeps the service object alive until it ends.
    Service service_;
    std::chrono::milliseconds answer_limit_;
};

// Opening a session makes the service answer, so "nobody is listening" shows
// here instead of at the first secret.
std::expected<Service, std::string> connect(CallScope& scope)
{
    GAsyncResult* result = scope.wait([](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
        secret_service_get(SECRET_SERVICE_OPEN_SESSION, cancellable, done, data);
    });
    GError* error = nullptr;
    SecretService* service = secret_service_get_finish(result, &error);
    g_object_unref(result);
    if (!service)
        return std::unexpected(take_error(error));
    // The finish call hands over a reference, which the last owner gives back through ObjectUnref.
    return Service(service, ObjectUnref{});
}

// A keyring daemon started on demand in a session without a login keyring
// answers, yet could only store after a prompt that nobody can see.
std::expected<void, std::string> require_default_collection(CallScope& scope, SecretService* service)
{
    GAsyncResult* result = scope.wait([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
        secret_collection_for_alias(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, done,
                                    data);
    });
    GError* error = nullptr;
    // A null collection has two meanings: with an error set the lookup failed, without one the
    // service answered that the alias points to nothing. The message below depends on which it
    // was.
    Owned<SecretCollection> collection(secret_collection_for_alias_finish(result, &error));
    g_object_unref(result);
    if (!collection)
        return std::unexpected(error ? take_error(error) : std::string("the Secret Service has no default collection"));
    return {};
}

// Starts without a connection and opens one on the first operation that succeeds in doing so. A
// failed attempt isn't remembered, so the next operation tries again; a store once opened is kept
// for good.
class ReopeningSecretServiceStore final : public CredentialStore {
public:
    explicit ReopeningSecretServiceStore(std::chrono::milliseconds answer_limit)
        : answer_limit_(answer_limit)
    {
    }

    std::expected<std::optional<std::string>, std::string> get(std::string_view service,
                                                               std::string_view account) override
    {
        // The operation runs before this call returns, so capturing the views by reference is
        // enough here; the opened store makes the copies its worker needs.
        return through_service([&](CredentialStore& store) { return store.get(service, account); });
    }

    std::expected<void, std::string> set(std::string_view service, std::string_view account,
                                         std::string_view secret) override
    {
        return through_service([&](CredentialStore& store) { return store.set(service, account, secret); });
    }

    std::expected<void, std::string> remove(std::string_view service, std::string_view account) override
    {
        return through_service([&](CredentialStore& store) { return store.remove(service, account); });
    }

private:
    // The lock is not held while opening, so that callers on other threads
    // each wait for one attempt at most, not for a queue of them.
    std::expected<std::shared_ptr<CredentialStore>, std::string> opened()
    {
        {
            std::lock_guard lock(mutex_);
            if (store_)
                return store_;
        }
        // May take the whole limit, and the operation that follows has a limit of its own. With 20
        // seconds, the first successful use can thus take close to 40.
        auto store = try_open_secret_service(answer_limit_);
        if (!store)
            return std::unexpected(store.error().message);
        std::lock_guard lock(mutex_);
        // Several threads may have opened a store at the same time. The first to get here sets it;
        // the others drop theirs and return the same one.
        if (!store_)
            store_ = *store;
        return store_;
    }

    // Returns the operation's own type, with a failed opening turned into that type's error. A
    // read thus reports an unreachable service as a failure and not as a missing entry.
    template <typename Operation>
    auto through_service(Operation operation) -> decltype(operation(std::declval<CredentialStore&>()))
    {
        // This local pointer keeps the store alive while the operation runs without the mutex.
        auto store = opened();
        if (!store)
            return std::unexpected(store.error());
        return operation(**store);
    }

    std::chrono::milliseconds answer_limit_;
    std::mutex mutex_;
    std::shared_ptr<CredentialStore> store_;
};

}  // namespace

// Goes from the cheapest check to the costliest: a running session bus, then a session with the
// service, then a default collection. The error says whether the service was silent or can't be
// used, which decides if another store may take its place.
std::expected<std::shared_ptr<CredentialStore>, SecretServiceOpenError>
try_open_secret_service(std::chrono::milliseconds answer_limit)
{
    // Asked first, before libsecret is used at all, so that opening never starts a bus.
    if (!session_bus_is_running())
        return std::unexpected(SecretServiceOpenError{false, "no session bus is running"});
    // Connecting and checking the collection run in one scope, so both together have to fit in the
    // limit.
    auto service = run_within<Service>(answer_limit, [](CallScope& scope) -> std::expected<Service, std::string> {
        auto service = connect(scope);
        if (!service)
            return service;
        if (auto usable = require_default_collection(scope, service->get()); !usable)
            return std::unexpected(usable.error());
        return service;
    });
    if (!service) {
        // A time-out is recognised by its text, so this has to be the same message, built from the
        // same limit, that run_within returns. For 20000 milliseconds both sides say "20 seconds",
        // for 1500 both say "1500 milliseconds". Wrapping or rewording the message on one side
        // only would make a silent service look absent.
        bool no_answer = service.error() == no_answer_message(answer_limit);
        return std::unexpected(SecretServiceOpenError{no_answer, service.error()});
    }
    return std::shared_ptr<CredentialStore>(std::make_shared<SecretServiceStore>(std::move(*service), answer_limit));
}

std::expected<std::shared_ptr<CredentialStore>, std::string>
open_secret_service_store(std::chrono::milliseconds answer_limit)
{
    auto store = try_open_secret_service(answer_limit);
    // Passes on the message alone; a caller that must tell silence from absence uses
    // try_open_secret_service.
    if (!store)
        return std::unexpected(store.error().message);
    return *store;
}

std::shared_ptr<CredentialStore> reopening_secret_service_store(std::chrono::milliseconds answer_limit)
{
    // Returns at once, since nothing is opened until the first operation.
    return std::make_shared<ReopeningSecretServiceStore>(answer_limit);
}

}  // namespace platform::credentials
