#include "local_store/base64.hpp"

#include "local_store/random.hpp"

#include <sodium.h>

namespace local_store {

std::string encode_base64url(std::span<const unsigned char> bytes)
{
    ensure_sodium();
    constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), variant);
    text.resize(text.size() - 1);  // the terminating NUL
    return text;
}

std::expected<void, std::string> decode_base64url(std::string_view text, std::string& out)
{
    ensure_sodium();
    out.resize(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    int rc = sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                               nullptr, &length, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    if (rc != 0) {
        out.clear();
        return std::unexpected(std::string("Invalid URL-safe Base64 text"));
    }
    out.resize(length);
    return {};
}

std::expected<std::string, std::string> decode_base64url(std::string_view text)
{
    std::string out;
    if (auto decoded = decode_base64url(text, out); !decoded)
        return std::unexpected(decoded.error());
    return out;
}

}  // namespace local_store
