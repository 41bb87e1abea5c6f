#include "server/store/vault.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "base64/base64.hpp"

namespace server_store {
namespace {

constexpr std::size_t nonce_bytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;

std::expected<Key, std::string> make_key_file(const std::filesystem::path& key_file)
{
    Key key;
    randombytes_buf(key.data(), key.size());
    int fd = ::open(key_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unexpected("cannot create the key file " + key_file.string());
    bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written)
        return std::unexpected("cannot write the key file " + key_file.string());
    return key;
}

}  // namespace

std::expected<Vault, std::string> Vault::open(const std::filesystem::path& key_file)
{
    if (sodium_init() < 0)
        return std::unexpected("libsodium cannot start");
    if (!std::filesystem::exists(key_file)) {
        auto made = make_key_file(key_file);
        if (!made)
            return std::unexpected(made.error());
        return Vault(*made);
    }
    std::ifstream in(key_file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && !in.good())
        return std::unexpected("cannot read the key file " + key_file.string());
    if (bytes.size() != sizeof(Key))
        return std::unexpected("the key file " + key_file.string() + " does not hold a 32-byte key");
    Key key;
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return Vault(key);
}

Vault::NewKey Vault::new_data_key(std::string_view user_id) const
{
    NewKey made;
    randombytes_buf(made.key.data(), made.key.size());
    made.wrapped = seal(master_, std::string_view(reinterpret_cast<const char*>(made.key.data()), made.key.size()),
                        std::string("data-key:") + std::string(user_id));
    return made;
}

std::expected<Key, std::string> Vault::unwrap(std::string_view wrapped, std::string_view user_id) const
{
    auto opened = open_sealed(master_, wrapped, std::string("data-key:") + std::string(user_id));
    if (!opened)
        return std::unexpected(opened.error());
    if (opened->size() != sizeof(Key))
        return std::unexpected("a wrapped data key has the wrong size");
    Key key;
    std::copy(opened->begin(), opened->end(), key.begin());
    return key;
}

std::string Vault::seal(const Key& key, std::string_view plaintext, std::string_view place)
{
    std::string out(nonce_bytes + plaintext.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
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
    if (!bytes || bytes->size() < nonce_bytes + crypto_aead_xchacha20poly1305_ietf_ABYTES)
        return std::unexpected("a sealed value is damaged");
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes->data());
    std::string out(bytes->size() - nonce_bytes - crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
    unsigned long long read = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(out.data()), &read, nullptr,
                                                   raw + nonce_bytes, bytes->size() - nonce_bytes,
                                                   reinterpret_cast<const unsigned char*>(place.data()), place.size(),
                                                   raw, key.data()) != 0)
        return std::unexpected("a sealed value does not open with its key");
    out.resize(read);
    return out;
}

}  // namespace server_store
