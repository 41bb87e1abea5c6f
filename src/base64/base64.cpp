#include "base64/base64.hpp"

#include <array>
#include <cstring>

namespace base64 {
namespace {

constexpr std::string_view standard_letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view url_safe_letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::string_view letters(Alphabet alphabet)
{
    return alphabet == Alphabet::standard ? standard_letters : url_safe_letters;
}

// Any character outside the alphabet sets bits above the 24 that four
// characters make, so one comparison per group finds it.
constexpr std::uint32_t refused = 0x01ffffff;

// For each of the four positions of a group, what a character contributes to
// the three bytes, already in memory order (little-endian).
struct Tables {
    std::array<std::array<std::uint32_t, 256>, 4> position;
    std::array<std::uint8_t, 256> sextet;  // the character's six bits, or 0xff
};

constexpr Tables make_tables(std::string_view alphabet)
{
    Tables tables{};
    for (auto& table : tables.position)
        table.fill(refused);
    tables.sextet.fill(0xff);
    for (std::uint32_t v = 0; v < 64; ++v) {
        auto c = static_cast<unsigned char>(alphabet[v]);
        tables.sextet[c] = static_cast<std::uint8_t>(v);
        tables.position[0][c] = v << 2;
        tables.position[1][c] = (v >> 4) | ((v & 0x0f) << 12);
        tables.position[2][c] = ((v >> 2) << 8) | ((v & 0x03) << 22);
        tables.position[3][c] = v << 16;
    }
    return tables;
}

constexpr Tables standard_tables = make_tables(standard_letters);
constexpr Tables url_safe_tables = make_tables(url_safe_letters);

inline std::uint32_t group(const Tables& t, const unsigned char* s)
{
    return t.position[0][s[0]] | t.position[1][s[1]] | t.position[2][s[2]] | t.position[3][s[3]];
}

// The last one to three characters that carry data: the bytes they make, or
// false when a character is refused or bits are left over.
bool decode_tail(const Tables& t, const unsigned char* s, std::size_t count, char* out)
{
    std::uint8_t v[3] = {};
    for (std::size_t i = 0; i < count; ++i) {
        v[i] = t.sextet[s[i]];
        if (v[i] == 0xff)
            return false;
    }
    switch (count) {
    case 2:
        if ((v[1] & 0x0f) != 0)
            return false;
        out[0] = static_cast<char>((v[0] << 2) | (v[1] >> 4));
        return true;
    case 3:
        if ((v[2] & 0x03) != 0)
            return false;
        out[0] = static_cast<char>((v[0] << 2) | (v[1] >> 4));
        out[1] = static_cast<char>(((v[1] & 0x0f) << 4) | (v[2] >> 2));
        return true;
    default:
        return false;
    }
}

}  // namespace

std::string encode(std::span<const std::uint8_t> bytes, Form form)
{
    std::string_view alphabet = letters(form.alphabet);
    std::string text(encoded_length(bytes.size(), form), '=');
    char* out = text.data();
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t word = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        *out++ = alphabet[word >> 18];
        *out++ = alphabet[(word >> 12) & 0x3f];
        *out++ = alphabet[(word >> 6) & 0x3f];
        *out++ = alphabet[word & 0x3f];
    }
    if (std::size_t rest = bytes.size() - i; rest > 0) {
        std::uint32_t word = std::uint32_t{bytes[i]} << 16;
        if (rest == 2)
            word |= std::uint32_t{bytes[i + 1]} << 8;
        *out++ = alphabet[word >> 18];
        *out++ = alphabet[(word >> 12) & 0x3f];
        if (rest == 2)
            *out++ = alphabet[(word >> 6) & 0x3f];
    }
    return text;
}

bool decode(std::string_view text, Form form, std::string& out)
{
    const Tables& t = form.alphabet == Alphabet::standard ? standard_tables : url_safe_tables;
    // The characters that carry data: all, or all but the padding.
    std::size_t data = text.size();
    if (form.padded) {
        if (text.size() % 4 != 0) {
            out.clear();
            return false;
        }
        if (data > 0 && text[data - 1] == '=')
            --data;
        if (data > 0 && text[data - 1] == '=' && data % 4 == 3)
            --data;
    }
    std::size_t whole_groups = data / 4;
    std::size_t tail = data % 4;
    if (tail == 1) {
        out.clear();
        return false;
    }
    // Four bytes are stored per group and the last one overwritten by the next,
    // so the buffer has one spare byte.
    out.resize(whole_groups * 3 + 3);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    char* write = out.data();
    std::uint32_t bad = 0;
    std::size_t g = 0;
    for (; g + 2 <= whole_groups; g += 2) {
        std::uint32_t first = group(t, in);
        std::uint32_t second = group(t, in + 4);
        bad |= first | second;
        std::memcpy(write, &first, 4);
        std::memcpy(write + 3, &second, 4);
        in += 8;
        write += 6;
    }
    if (g < whole_groups) {
        std::uint32_t only = group(t, in);
        bad |= only;
        std::memcpy(write, &only, 4);
        in += 4;
        write += 3;
    }
    if ((bad & ~0x00ffffffu) != 0 || (tail > 0 && !decode_tail(t, in, tail, write))) {
        out.clear();
        return false;
    }
    out.resize(whole_groups * 3 + (tail == 0 ? 0 : tail - 1));
    return true;
}

std::optional<std::string> decode(std::string_view text, Form form)
{
    std::string out;
    if (!decode(text, form, out))
        return std::nullopt;
    return out;
}

}  // namespace base64
