/*
 * Obtains the vault key for a store, and seals and opens payloads with it. load_local_vault_key()
 * reads the key entry; when there is none, create_key() takes a thread lock and a file lock, looks
 * again, refuses if the store's file already depends on an earlier key, and only then writes a
 * random key and reads it back. Either way the key is compared with the check value in the file
 * before it is returned. The payload functions keep no state between calls: opening needs the same
 * key, collection and object id as sealing did.
 */
#include "local_store/vault.hpp"

#include "local_store/connection_pool.hpp"

#include "base64/base64.hpp"
#include "local_store/database.hpp"
#include "local_store/meta.hpp"
#include "local_store/random.hpp"
#include "local_store/row_reader.hpp"
#include "local_store/secrets.hpp"
#include "local_store/user_store.hpp"
#include "result/try.hpp"
#include "sqlite/statement.hpp"

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace local_store {

// Each construction makes its own locks and pool, so threads exclude one another through them only
// when they work on the same set.
StoreContext::StoreContext(std::filesystem::path folder, std::shared_ptr<platform::credentials::CredentialStore> store)
    : data_folder(std::move(folder))
    , credentials(std::move(store))
    , locks(std::make_shared<StoreLocks>())
    , connections(std::make_shared<ConnectionPool>())
{
}

// Each copy of a key wipes its own bytes; sodium_memzero is not optimised away as a plain memset
// before the end of a lifetime may be.
VaultKey::~VaultKey() { sodium_memzero(bytes_.data(), bytes_.size()); }

namespace {

constexpr std::string_view invalid_base64 = "Invalid URL-safe Base64 text";

std::expected<VaultKey, std::string> decode_stored_key(std::string_view text)
{
    std::string bytes;
    if (!base64::decode(text, base64::url_safe_unpadded, bytes))
        return std::unexpected(std::string(invalid_base64));
    // The copy below reads exactly 32 bytes, so the length must match first. A key is 43
    // characters of unpadded text; 42 characters would decode to 31 bytes and be refused.
    if (bytes.size() != VaultKey::size) {
        sodium_memzero(bytes.data(), bytes.size());
        return std::unexpected(std::string("Stored local vault key has an invalid length"));
    }
    VaultKey key;
    std::memcpy(key.data(), bytes.data(), VaultKey::size);
    sodium_memzero(bytes.data(), bytes.size());
    return key;
}

// Holds an exclusive flock so that two processes meeting an absent key entry
// do not both create one. The lock file lies in the application data folder,
// which every process of the same user shares.
class CreationLock {
public:
    static std::expected<CreationLock, std::string> take(const std::filesystem::path& folder)
    {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
            return std::unexpected("Could not create " + folder.string() + ": " + error.message());
        auto path = folder / "local_vault_key.lock";
        // O_CREAT opens the file whether or not it exists, and nothing here deletes it: the lock
        // is on the open file, not on the file's presence. O_CLOEXEC keeps a program started
        // meanwhile from inheriting the descriptor and holding the lock on after it is closed
        // here.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return std::unexpected("Could not open " + path.string() + ": " + std::strerror(errno));
        while (::flock(fd, LOCK_EX) != 0) {
            // A signal may interrupt the wait, which is then simply resumed.
            if (errno != EINTR) {
                // The message is built before close(), which may overwrite errno.
                std::string message = "Could not lock " + path.string() + ": " + std::strerror(errno);
                ::close(fd);
                return std::unexpected(message);
            }
        }
        return CreationLock(fd);
    }
    // The source is left with -1, so that only one object closes the descriptor and the lock is
    // not released early.
    CreationLock(CreationLock&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    CreationLock(const CreationLock&) = delete;
    // Closing the descriptor releases the flock.
    ~CreationLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

private:
    explicit CreationLock(int fd)
        : fd_(fd)
    {
    }
    int fd_;
};

using ReadKey = std::expected<std::optional<VaultKey>, std::string>;

// Has three outcomes that callers must keep apart: an error when the store fails or the text is
// unusable, an empty optional when there is no entry, and the key. Only the empty optional may
// lead to a new key.
ReadKey read_stored_key(CredentialStore& store, const std::string& entry_name)
{
    auto stored = read_secret(store, entry_name);
    if (!stored)
        return std::unexpected(stored.error());
    if (!*stored)
        return std::optional<VaultKey>{};
    auto key = decode_stored_key(**stored);
    // Wiped before the result is looked at, so that the failing path clears the text too.
    sodium_memzero((*stored)->data(), (*stored)->size());
    if (!key)
        return std::unexpected(key.error());
    return std::optional<VaultKey>(*key);
}

// The check value of a key: a keyed hash of a fixed text, so that it tells
// keys apart without saying anything about them.
std::string key_check_value(const VaultKey& key)
{
    ensure_sodium();
    // Part of the value recorded in each file: with another text, the right key would no longer
    // match and would be refused.
    static constexpr std::string_view text = "zintra local vault key check";
    std::array<unsigned char, 16> check{};
    crypto_generichash(check.data(), check.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       key.data(), VaultKey::size);
    return base64::encode(check, base64::url_safe_unpadded);
}

std::string missing_key_text(const UserStore& store)
{
    return "The local vault key is missing from the credential store, but " + store.path().string() +
           " holds data sealed with it. Restore the key entry to use this data.";
}

// Rows sealed under a key whose entry has gone (a reset keyring, a store that
// lost it) can be read again once the entry is restored; a new key under the
// same entry would shut them out for good. Files that predate the check
// value are asked whether they hold any sealed row.
std::expected<void, std::string> refuse_if_rows_need_an_earlier_key(UserStore& store)
{
    auto& connection = store.connection();
    // A recorded check value is enough to refuse, even when the file holds no sealed row.
    if (TRY(get_sync_meta(connection, vault_key_check_meta_key)))
        return std::unexpected(missing_key_text(store));
    constexpr std::string_view any_sealed_row =
        "SELECT EXISTS (SELECT 1 FROM sync_objects WHERE length(ciphertext) > 0)";
    using Answer = bool;
    // The inner parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    auto sealed_rows = TRY((rows::select_first<Answer, Answer>(connection, any_sealed_row)));
    if (sealed_rows && *sealed_rows)
        return std::unexpected(missing_key_text(store));
    return {};
}

// The mutex is taken before the file lock, so that threads of this context queue in memory and one
// at a time competes with other processes. Both are held until the new key has been written and
// read back; released sooner, another process could find no entry and write a second key.
std::expected<VaultKey, std::string> create_key(UserStore& store, const std::string& entry_name)
{
    const auto& context = store.context();
    std::lock_guard threads(context.locks->key_creation());
    auto processes = TRY(CreationLock::take(context.data_folder));

    // Another thread or process may have created it while we waited.
    auto stored = TRY(read_stored_key(*context.credentials, entry_name));
    if (stored)
        return *stored;
    TRY(refuse_if_rows_need_an_earlier_key(store));

    ensure_sodium();
    VaultKey fresh;
    randombytes_buf(fresh.data(), VaultKey::size);
    std::string text =
        base64::encode(std::span<const std::uint8_t>(fresh.data(), VaultKey::size), base64::url_safe_unpadded);
    // The result is kept and examined only after the wipe, since TRY would return at once on a
    // failure and leave the key's text in memory.
    auto written = write_secret(*context.credentials, entry_name, text);
    sodium_memzero(text.data(), text.size());
    TRY(written);

    // Use what the store holds, so that this process and every later one agree.
    auto confirmed = TRY(read_stored_key(*context.credentials, entry_name));
    if (!confirmed)
        return std::unexpected(std::string("The credential store did not keep the new local vault key"));
    return *confirmed;
}

// Records the key's check value in a file that has none yet, and refuses a
// key that is not the one the file records.
std::expected<void, std::string> check_key_against_store(UserStore& store, const VaultKey& key)
{
    auto& connection = store.connection();
    std::string check = key_check_value(key);
    auto recorded = TRY(get_sync_meta(connection, vault_key_check_meta_key));
    // The first key to be used with the file is recorded as its key; each later load must produce
    // the same check value.
    if (!recorded)
        return set_sync_meta(connection, vault_key_check_meta_key, check);
    if (*recorded != check)
        return std::unexpected("The local vault key in the credential store is not the key that sealed " +
                               store.path().string() + ". Restore the original key entry to use this data.");
    return {};
}

void write_associated_data(std::string_view collection, std::string_view object_id, std::string& text)
{
    text.clear();
    // The fixed parts take 16 characters, so the reserved room suffices: "notes" and "42" need 5 +
    // 2 + 16 = 23 of the 25 reserved.
    text.reserve(collection.size() + object_id.size() + 18);
    // Sealing and opening both build their text here; a change to its form would make payloads
    // already stored fail to open.
    text.append(collection).append(":").append(object_id).append(":schema-1:key-1");
}

std::string associated_data(std::string_view collection, std::string_view object_id)
{
    std::string text;
    write_associated_data(collection, object_id, text);
    return text;
}

}  // namespace

std::expected<VaultKey, std::string> load_local_vault_key(UserStore& store)
{
    // The entry name keeps the id exactly as stored, unlike the file name.
    const auto& user_id = store.user_id();
    std::string entry_name =
        user_id ? std::string(local_vault_key_entry) + "." + *user_id : std::string(local_vault_key_entry);
    auto stored = TRY(read_stored_key(*store.context().credentials, entry_name));
    // A failed read has already returned above, so create_key() is reached only when the entry is
    // known to be absent.
    VaultKey key = stored ? *stored : TRY(create_key(store, entry_name));
    TRY(check_key_against_store(store, key));
    return key;
}

std::expected<SealedPayload, std::string> encrypt_object_payload(const VaultKey& key, std::string_view collection,
                                                                 std::string_view object_id, std::string_view plaintext)
{
    ensure_sodium();
    std::array<unsigned char, nonce_size> nonce;
    // A fresh random nonce for each call; at 24 bytes, random ones are long enough not to repeat
    // in practice, so no counter has to be kept.
    randombytes_buf(nonce.data(), nonce.size());
    std::string ad = associated_data(collection, object_id);
    // The output is the plaintext's length plus the tag: 5 bytes give 21. An empty plaintext still
    // gives 16, so a sealed row's ciphertext is never empty, which the search for sealed rows
    // relies on.
    std::string sealed(plaintext.size() + tag_size, '\0');
    unsigned long long sealed_length = 0;
    int rc = crypto_aead_xchacha20poly1305_ietf_encrypt(
        reinterpret_cast<unsigned char*>(sealed.data()), &sealed_length,
        reinterpret_cast<const unsigned char*>(plaintext.data()), plaintext.size(),
        reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), nullptr, nonce.data(), key.data());
    if (rc != 0)
        return std::unexpected(std::string("encrypt local object"));
    sealed.resize(sealed_length);
    return SealedPayload{std::string(reinterpret_cast<const char*>(nonce.data()), nonce.size()), std::move(sealed)};
}

// The nonce and ciphertext must not be views into `out` or `buffers`, as both strings are changed
// before the views are read.
std::expected<void, std::string> decrypt_object_payload_into(const VaultKey& key, std::string_view collection,
                                                             std::string_view object_id, std::string_view nonce,
                                                             std::string_view ciphertext, std::string& out,
                                                             DecryptBuffers& buffers)
{
    ensure_sodium();
    // The cipher reads 24 nonce bytes whatever the view's length, and a ciphertext shorter than
    // its tag would make the size computed below wrap around.
    if (nonce.size() != nonce_size || ciphertext.size() < tag_size)
        return std::unexpected(std::string("decrypt local object"));

    write_associated_data(collection, object_id, buffers.associated_data);
    const std::string& ad = buffers.associated_data;
    std::size_t start = out.size();
    // With 100 bytes in `out` and a ciphertext of 56, it grows to 140 and the plaintext fills
    // bytes 100 to 139.
    out.resize(start + ciphertext.size() - tag_size);
    unsigned long long opened_length = 0;
    int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(
        reinterpret_cast<unsigned char*>(out.data() + start), &opened_length, nullptr,
        reinterpret_cast<const unsigned char*>(ciphertext.data()), ciphertext.size(),
        reinterpret_cast<const unsigned char*>(ad.data()), ad.size(),
        reinterpret_cast<const unsigned char*>(nonce.data()), key.data());
    if (rc != 0) {
        // Back to the caller's earlier content, so that a payload that fails to open adds nothing.
        out.resize(start);
        return std::unexpected(std::string("decrypt local object"));
    }
    out.resize(start + opened_length);
    return {};
}

// For a single payload; a loop over many rows saves allocations by calling the appending form with
// its own buffers.
std::expected<std::string, std::string> decrypt_object_payload(const VaultKey& key, std::string_view collection,
                                                               std::string_view object_id, std::string_view nonce,
                                                               std::string_view ciphertext)
{
    std::string plaintext;
    DecryptBuffers buffers;
    if (auto opened = decrypt_object_payload_into(key, collection, object_id, nonce, ciphertext, plaintext, buffers);
        !opened)
        return std::unexpected(opened.error());
    return plaintext;
}

}  // namespace local_store
