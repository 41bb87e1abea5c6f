#include "local_store/secrets.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace local_store {
namespace {

using platform::credentials::app_service;

bool is_white_space(char32_t c)
{
    constexpr std::array<char32_t, 12> singles = {0x20,   0x85,   0xA0,   0x1680, 0x2028, 0x2029,
                                                  0x202F, 0x205F, 0x3000, 0x09,   0x0A,   0x0B};
    if ((c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200A))
        return true;
    for (char32_t s : singles)
        if (s == c)
            return true;
    return false;
}

struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// The code point that starts at the front of the text; nullopt for bytes
// that do not begin a valid sequence (those are never white space).
std::optional<Decoded> decode_front(std::string_view text)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (text.empty())
        return std::nullopt;
    unsigned char lead = byte(0);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || text.size() < length)
        return std::nullopt;
    char32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return std::nullopt;
        code_point = (code_point << 6) | (byte(i) & 0x3F);
    }
    return Decoded{code_point, length};
}

// The code point that ends the text, found by stepping back over continuation bytes.
std::optional<Decoded> decode_back(std::string_view text)
{
    std::size_t start = text.size();
    for (std::size_t steps = 0; start > 0 && steps < 4; ++steps) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80)
            break;
    }
    auto decoded = decode_front(text.substr(start));
    if (!decoded || start + decoded->length != text.size())
        return std::nullopt;
    return decoded;
}

}  // namespace

std::string_view trim_unicode_white_space(std::string_view text)
{
    while (auto front = decode_front(text)) {
        if (!is_white_space(front->code_point))
            break;
        text.remove_prefix(front->length);
    }
    while (auto back = decode_back(text)) {
        if (!is_white_space(back->code_point))
            break;
        text.remove_suffix(back->length);
    }
    return text;
}

std::expected<std::optional<std::string>, std::string> read_secret(CredentialStore& store, std::string_view name)
{
    return store.get(app_service, name);
}

std::expected<void, std::string> write_secret(CredentialStore& store, std::string_view name, std::string_view value)
{
    std::string_view trimmed = trim_unicode_white_space(value);
    if (trimmed.empty())
        return std::unexpected(std::string("Secret value is empty"));
    return store.set(app_service, name, trimmed);
}

std::expected<void, std::string> delete_secret(CredentialStore& store, std::string_view name)
{
    return store.remove(app_service, name);
}

std::expected<std::string, std::string> local_vault_key_name(CredentialStore& store)
{
    auto user_id = read_secret(store, backend_user_id_entry);
    if (!user_id)
        return std::unexpected(user_id.error());
    if (!*user_id)
        return std::string(local_vault_key_entry);
    return std::string(local_vault_key_entry) + "." + **user_id;
}

}  // namespace local_store
