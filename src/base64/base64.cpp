#include "base64/base64.hpp"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__)
// All ones in each byte from `low` to `high`.
__attribute__((target("avx2"))) inline __m256i in_range(__m256i c, char low, char high)
{
    return _mm256_and_si256(_mm256_cmpgt_epi8(c, _mm256_set1_epi8(static_cast<char>(low - 1))),
                            _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(high + 1)), c));
}

// 32 characters at a time into 24 bytes, where the processor has AVX2: most of
// what the store reads is ciphertext text, and this decodes it about three
// times as fast as the tables. Every byte is classed by its ranges, so a
// character outside the alphabet (bytes above 0x7f included, which compare as
// negative) marks the text refused. Writes 32 bytes for each block's 24, so
// the output needs 8 spare bytes after the last block. Answers the blocks
// decoded, all of them unless one is refused (then 0, and the caller refuses).
__attribute__((target("avx2"))) std::size_t decode_blocks_avx2(const unsigned char* in, std::size_t blocks, char* out,
                                                               Alphabet alphabet)
{
    const bool url_safe = alphabet == Alphabet::url_safe;
    const __m256i letter_62 = _mm256_set1_epi8(url_safe ? '-' : '+');
    const __m256i letter_63 = _mm256_set1_epi8(url_safe ? '_' : '/');
    const __m256i shift_62 = _mm256_set1_epi8(static_cast<char>(62 - (url_safe ? '-' : '+')));
    const __m256i shift_63 = _mm256_set1_epi8(static_cast<char>(63 - (url_safe ? '_' : '/')));
    const __m256i shift_upper = _mm256_set1_epi8(static_cast<char>(-'A'));
    const __m256i shift_lower = _mm256_set1_epi8(static_cast<char>(26 - 'a'));
    const __m256i shift_digit = _mm256_set1_epi8(static_cast<char>(52 - '0'));
    // Four sextets of a 32-bit word into its three bytes, then each lane's twelve
    // bytes side by side.
    const __m256i pairs = _mm256_set1_epi32(0x01400140);
    const __m256i quads = _mm256_set1_epi32(0x00011000);
    const __m256i byte_order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5,
                                                4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i lanes_together = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    __m256i valid_everywhere = _mm256_set1_epi8(-1);
    for (std::size_t block = 0; block < blocks; ++block) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + block * 32));
        const __m256i upper = in_range(c, 'A', 'Z');
        const __m256i lower = in_range(c, 'a', 'z');
        const __m256i digit = in_range(c, '0', '9');
        const __m256i is_62 = _mm256_cmpeq_epi8(c, letter_62);
        const __m256i is_63 = _mm256_cmpeq_epi8(c, letter_63);
        const __m256i valid =
            _mm256_or_si256(_mm256_or_si256(upper, lower), _mm256_or_si256(_mm256_or_si256(digit, is_62), is_63));
        valid_everywhere = _mm256_and_si256(valid_everywhere, valid);
        const __m256i shift = _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(upper, shift_upper), _mm256_and_si256(lower, shift_lower)),
            _mm256_or_si256(_mm256_and_si256(digit, shift_digit),
                            _mm256_or_si256(_mm256_and_si256(is_62, shift_62), _mm256_and_si256(is_63, shift_63))));
        const __m256i sextets = _mm256_add_epi8(c, shift);
        const __m256i words = _mm256_madd_epi16(_mm256_maddubs_epi16(sextets, pairs), quads);
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(words, byte_order), lanes_together);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + block * 24), bytes);
    }
    const __m256i refused_anywhere = _mm256_xor_si256(valid_everywhere, _mm256_set1_epi8(-1));
    return _mm256_testz_si256(refused_anywhere, refused_anywhere) ? blocks : 0;
}

bool has_avx2()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}
#endif

// Decodes the longest run of 32-character blocks it can do fast; answers the
// characters taken, or nullopt when one was refused.
std::optional<std::size_t> decode_fast_blocks(const unsigned char* in, std::size_t characters, char* out,
                                              Alphabet alphabet)
{
#if defined(__x86_64__)
    const std::size_t blocks = characters / 32;
    if (blocks == 0 || !has_avx2())
        return 0;
    if (decode_blocks_avx2(in, blocks, out, alphabet) != blocks)
        return std::nullopt;
    return blocks * 32;
#else
    (void)in, (void)characters, (void)out, (void)alphabet;
    return 0;
#endif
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
    // and 32 per block of 24, so the buffer has spare bytes.
    out.resize(whole_groups * 3 + 8);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    char* write = out.data();
    auto fast = decode_fast_blocks(in, whole_groups * 4, write, form.alphabet);
    if (!fast) {
        out.clear();
        return false;
    }
    in += *fast;
    write += *fast / 4 * 3;
    std::uint32_t bad = 0;
    std::size_t g = *fast / 4;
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
