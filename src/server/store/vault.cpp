/*
 * Keeps a master key in a file and seals values under it, each bound to a place string that must
 * be given again to open it. Users' data keys are random and leave here sealed by the master key.
 * A rotation runs from begin_rotation, through reload and the resealing of stored values, to
 * finish_rotation; in between, a second file holds the previous key. While both keys are held,
 * opening tries the master first and then the previous one, but sealing uses the master alone.
 * Threads share the held keys under a lock and work on copies.
 */
#include "server/store/vault.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <iterator>

#include "base64/base64.hpp"

namespace server_store {
namespace {

constexpr std::size_t nonce_bytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;

bool write_all(int fd, const Key& key)
{
    // A short write counts as a failure. The sync comes before the link, so the final name does
    // not appear ahead of the bytes on disk.
    return ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
}

// Written whole under a name of its own, then linked into place (which fails when
// the name is taken): servers starting together on one folder never see half a key.
std::expected<void, std::string> write_key_file(const std::filesystem::path& key_file, const Key& key)
{
    // Processes on one machine have different ids, so their drafts stay apart; O_TRUNC below
    // clears one left by a stopped process that had the same id.
    const std::filesystem::path draft = key_file.string() + ".new-" + std::to_string(::getpid());
    int fd = ::open(draft.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected("cannot create the key file " + key_file.string());
    bool written = write_all(fd, key);
    ::close(fd);
    // link refuses a name that is taken, where rename would replace the key already there.
    const bool linked = written && ::link(draft.c_str(), key_file.c_str()) == 0;
    // Saved at once, since the unlink below may overwrite errno. It is looked at only when the
    // write succeeded and the link did not.
    const int link_error = errno;
    ::unlink(draft.c_str());
    if (!written)
        return std::unexpected("cannot write the key file " + key_file.string());
    if (!linked)
        return std::unexpected(link_error == EEXIST ? "the key file " + key_file.string() + " exists already"
                                                    : "cannot create the key file " + key_file.string());
    return {};
}

std::expected<Key, std::string> read_key_file(const std::filesystem::path& key_file)
{
    std::ifstream in(key_file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The iterators read the buffer directly and leave the stream's state alone, so this catches a
    // file that did not open.
    if (!in.eof() && !in.good())
        return std::unexpected("cannot read the key file " + key_file.string());
    // The length must match exactly: a key followed by a newline is 33 bytes and is refused.
    if (bytes.size() != sizeof(Key))
        return std::unexpected("the key file " + key_file.string() + " does not hold a 32-byte key");
    Key key;
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

// Hands the key out only once the file holds it, because values sealed under a lost key could
// never be opened.
std::expected<Key, std::string> make_key_file(const std::filesystem::path& key_file)
{
    Key key;
    randombytes_buf(key.data(), key.size());
    if (auto written = write_key_file(key_file, key); !written)
        return std::unexpected(written.error());
    return key;
}

// A rename is only lasting once the folder that holds it is written out.
void sync_folder(const std::filesystem::path& file)
{
    // A bare file name has no parent path, so the current folder is meant.
    const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Ties a wrapped key to its user: one copied into another user's row does not open there.
std::string data_key_place(std::string_view user_id) { return std::string("data-key:") + std::string(user_id); }

}  // namespace

std::expected<Vault, std::string> Vault::open(const std::filesystem::path& key_file)
{
    // sodium_init gives 1 when it has already run, so only a negative result is a failure.
    if (sodium_init() < 0)
        return std::unexpected("libsodium cannot start");
    if (!std::filesystem::exists(key_file)) {
        // Checked before a key is made: a fresh random key here would not open what was sealed
        // under the missing one.
        if (std::filesystem::exists(previous_key_path(key_file)))
            return std::unexpected("the key file " + key_file.string() + " is missing while a rotation is under way");
        auto made = make_key_file(key_file);
        // Another server starting beside this one made it first: that key is the one.
        if (!made && std::filesystem::exists(key_file))
            made = read_key_file(key_file);
        if (!made)
            return std::unexpected(made.error());
        return Vault(Keys{*made, std::nullopt});
    }
    auto keys = read_keys(key_file);
    if (!keys)
        return std::unexpected(keys.error());
    return Vault(std::move(*keys));
}

std::expected<Vault::Keys, std::string> Vault::read_keys(const std::filesystem::path& key_file)
{
    auto key = read_key_file(key_file);
    if (!key)
        return std::unexpected(key.error());
    Keys keys{*key, std::nullopt};
    // The previous key's file is itself the mark of a rotation under way. If it cannot be read the
    // whole load fails, since some values may still open only with that key.
    if (std::filesystem::exists(previous_key_path(key_file))) {
        auto read = read_key_file(previous_key_path(key_file));
        if (!read)
            return std::unexpected(read.error());
        keys.previous = *read;
    }
    return keys;
}

std::expected<void, std::string> Vault::reload(const std::filesystem::path& key_file)
{
    auto keys = read_keys(key_file);
    if (!keys)
        return std::unexpected(keys.error());
    // The files are read before the lock is taken, so a failed reload keeps the old keys and no
    // thread waits on the disk.
    std::lock_guard lock(*guard_);
    keys_ = std::move(*keys);
    return {};
}

// Returns a copy, so a caller has a matching pair even if reload swaps the keys meanwhile.
Vault::Keys Vault::held() const
{
    std::lock_guard lock(*guard_);
    return keys_;
}

std::string Vault::fingerprint() const
{
    const Keys keys = held();
    auto named = [](const Key& key) {
        std::array<unsigned char, 8> hash;
        crypto_generichash(hash.data(), hash.size(), key.data(), key.size(), nullptr, 0);
        // 8 bytes make 16 hex digits, plus the zero that sodium_bin2hex writes and pop_back drops.
        // With a previous key the result is 16 + 1 + 16 = 33 characters.
        std::string hex(hash.size() * 2 + 1, '\0');
        sodium_bin2hex(hex.data(), hex.size(), hash.data(), hash.size());
        hex.pop_back();
        return hex;
    };
    return keys.previous ? named(keys.master) + "+" + named(*keys.previous) : named(keys.master);
}

std::filesystem::path Vault::previous_key_path(const std::filesystem::path& key_file)
{
    return key_file.string() + ".previous";
}

std::expected<bool, std::string> Vault::begin_rotation(const std::filesystem::path& key_file)
{
    if (sodium_init() < 0)
        return std::unexpected("libsodium cannot start");
    // A rotation is already under way; overwriting its previous key could lose the one that some
    // values still need. False tells the caller that no new key was made.
    if (std::filesystem::exists(previous_key_path(key_file)))
        return false;
    auto current = read_key_file(key_file);
    if (!current)
        return std::unexpected(current.error());
    if (auto kept = write_key_file(previous_key_path(key_file), *current); !kept)
        return std::unexpected(kept.error());
    // The old key's copy has to be lasting before the rename below replaces the original.
    sync_folder(key_file);
    const std::filesystem::path next = key_file.string() + ".next";
    std::error_code ignored;
    // A file left by a stopped run would make the link in write_key_file fail. Nothing was sealed
    // under it, as a key comes into use only by the rename; if the removal fails, make_key_file
    // reports it.
    std::filesystem::remove(next, ignored);
    if (auto made = make_key_file(next); !made)
        return std::unexpected(made.error());
    std::error_code renamed;
    // Replaces the file in one step, so a server starting now finds either the old key or the new
    // one, never a missing file.
    std::filesystem::rename(next, key_file, renamed);
    if (renamed)
        return std::unexpected("cannot replace the key file " + key_file.string() + ": " + renamed.message());
    sync_folder(key_file);
    return true;
}

// To be called only after every value sealed under the previous key has been resealed. A running
// vault that loaded both keys keeps the previous one until its next reload.
std::expected<void, std::string> Vault::finish_rotation(const std::filesystem::path& key_file)
{
    std::error_code removed;
    std::filesystem::remove(previous_key_path(key_file), removed);
    // Removing a file that is already gone is not an error, so a repeated call succeeds.
    if (removed)
        return std::unexpected("cannot remove the previous key file: " + removed.message());
    sync_folder(key_file);
    return {};
}

Vault::NewKey Vault::new_data_key(std::string_view user_id) const
{
    NewKey made;
    randombytes_buf(made.key.data(), made.key.size());
    made.wrapped =
        seal(held().master, std::string_view(reinterpret_cast<const char*>(made.key.data()), made.key.size()),
             data_key_place(user_id));
    return made;
}

std::expected<Key, std::string> Vault::unwrap(std::string_view wrapped, std::string_view user_id) const
{
    auto opened = open_for_server(wrapped, data_key_place(user_id));
    if (!opened)
        return std::unexpected(opened.error());
    // Key has a fixed size, so a longer plaintext would be copied past its end.
    if (opened->size() != sizeof(Key))
        return std::unexpected("a wrapped data key has the wrong size");
    Key key;
    std::copy(opened->begin(), opened->end(), key.begin());
    return key;
}

std::expected<std::string, std::string> Vault::open_for_server(std::string_view sealed, std::string_view place) const
{
    const Keys keys = held();
    auto opened = open_sealed(keys.master, sealed, place);
    // A wrong key fails the authentication check instead of yielding garbage, which is what makes
    // trying one after the other possible. When both fail, the caller sees the second error.
    if (!opened && keys.previous)
        return open_sealed(*keys.previous, sealed, place);
    return opened;
}

std::expected<std::string, std::string> Vault::rewrap(std::string_view wrapped, std::string_view user_id) const
{
    return reseal_for_server(wrapped, data_key_place(user_id));
}

// Takes a value sealed under either key and returns it under the master key, so resealing it again
// does no harm; the text differs each time because the nonce does.
std::expected<std::string, std::string> Vault::reseal_for_server(std::string_view sealed, std::string_view place) const
{
    auto opened = open_for_server(sealed, place);
    if (!opened)
        return std::unexpected(opened.error());
    return seal(held().master, *opened, place);
}

std::string Vault::seal(const Key& key, std::string_view plaintext, std::string_view place)
{
    // Laid out as nonce, ciphertext, tag. A 32-byte data key takes 24 + 32 + 16 = 72 bytes, or 96
    // characters of Base64.
    std::string out(nonce_bytes + plaintext.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    // A new nonce for each seal, since reusing one under the same key would break the cipher; 24
    // random bytes make a repeat negligible without a counter.
    randombytes_buf(bytes, nonce_bytes);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        bytes + nonce_bytes, &written, reinterpret_cast<const unsigned char*>(plaintext.data()), plaintext.size(),
        reinterpret_cast<const unsigned char*>(place.data()), place.size(), nullptr, bytes, key.data());
    out.resize(nonce_bytes + written);
    return base64::encode(out, base64::standard_padded);
}

std::expected<std::string, std::string> Vault::open_sealed(const Key& key, std::string_view sealed,
                                                           std::string_view place)
{
    auto bytes = base64::decode(sealed, base64::standard_padded);
    // The shortest valid value is 24 + 16 = 40 bytes, an empty plaintext. Anything less would make
    // the subtraction below wrap round to a huge size.
    if (!bytes || bytes->size() < nonce_bytes + crypto_aead_xchacha20poly1305_ietf_ABYTES)
        return std::unexpected("a sealed value is damaged");
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes->data());
    std::string out(bytes->size() - nonce_bytes - crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    unsigned long long read = 0;
    // The tag covers the ciphertext and the place, so a wrong key, a wrong place and an altered
    // byte all end in the same error.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(out.data()), &read, nullptr,
                                                   raw + nonce_bytes, bytes->size() - nonce_bytes,
                                                   reinterpret_cast<const unsigned char*>(place.data()), place.size(),
                                                   raw, key.data()) != 0)
        return std::unexpected("a sealed value does not open with its key");
    out.resize(read);
    return out;
}

}  // namespace server_store
