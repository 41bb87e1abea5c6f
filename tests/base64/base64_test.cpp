#include <gtest/gtest.h>
#include <sodium.h>

#include <optional>
#include <random>
#include <string>

#include "base64/base64.hpp"

namespace {

int sodium_variant(base64::Form form)
{
    if (form.alphabet == base64::Alphabet::url_safe)
        return form.padded ? sodium_base64_VARIANT_URLSAFE : sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    return form.padded ? sodium_base64_VARIANT_ORIGINAL : sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
}

std::string sodium_encode(std::string_view bytes, base64::Form form)
{
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_variant(form)), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_variant(form));
    text.pop_back();
    return text;
}

// libsodium's strict decoding: the whole text, nothing ignored.
std::optional<std::string> sodium_decode(std::string_view text, base64::Form form)
{
    std::string bytes(text.size(), '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &length, &end, sodium_variant(form)) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

constexpr base64::Form forms[] = {base64::url_safe_unpadded, base64::standard_padded};

TEST(Base64, KnownTextsInBothForms)
{
    EXPECT_EQ(base64::encode(std::string_view("hi"), base64::url_safe_unpadded), "aGk");
    EXPECT_EQ(base64::encode(std::string_view("\xfb\xff"), base64::url_safe_unpadded), "-_8");
    EXPECT_EQ(base64::encode(std::string_view("\xfb\xff"), base64::standard_padded), "+/8=");
    EXPECT_EQ(base64::encode(std::string_view(""), base64::standard_padded), "");
    EXPECT_EQ(base64::decode("aGk", base64::url_safe_unpadded), "hi");
    EXPECT_EQ(base64::decode("AQI=", base64::standard_padded), std::string("\x01\x02"));
    EXPECT_EQ(base64::decode("", base64::standard_padded), "");
    for (std::string_view bad : {"aGk=", "aG k", "aGk\n", "aGl", "a", "+/8", "aG=k"})
        EXPECT_FALSE(base64::decode(bad, base64::url_safe_unpadded)) << bad;
    for (std::string_view bad : {"AQI", "AQJ=", "AQ ID", "AQ\nID", "-_8=", "AQID=", "====", "A===", "AQ=D", "AR=="})
        EXPECT_FALSE(base64::decode(bad, base64::standard_padded)) << bad;
}

TEST(Base64, EncodesAsLibsodiumAndReadsItsOwnTextBack)
{
    std::mt19937 random(7);
    for (auto form : forms) {
        for (std::size_t length = 0; length < 200; ++length) {
            std::string bytes(length, '\0');
            for (auto& byte : bytes)
                byte = static_cast<char>(random());
            std::string text = base64::encode(bytes, form);
            EXPECT_EQ(text, sodium_encode(bytes, form)) << length;
            EXPECT_EQ(text.size(), base64::encoded_length(length, form));
            EXPECT_EQ(base64::decode(text, form), bytes) << length;
        }
    }
}

TEST(Base64, RefusesExactlyWhatLibsodiumRefuses)
{
    // Short texts over letters that hit every rule: the padding character,
    // white space, the other alphabet's letters, and letters whose low bits
    // are or are not zero.
    constexpr std::string_view letters = "AQgw=+/-_ \n";
    std::mt19937 random(11);
    std::string buffer;
    for (auto form : forms) {
        for (int round = 0; round < 20000; ++round) {
            std::string text(random() % 14, 'A');
            for (auto& c : text)
                c = letters[random() % letters.size()];
            auto expected = sodium_decode(text, form);
            EXPECT_EQ(base64::decode(text, form), expected) << text;
            EXPECT_EQ(base64::decode(text, form, buffer), expected.has_value()) << text;
            EXPECT_EQ(buffer, expected.value_or("")) << text;
        }
    }
}

// Long texts go through the decoder's blocks of 32 characters: one character
// put in at each position of texts that cover a block's every place, the
// place after the blocks and the tail, is refused or read exactly as
// libsodium does. The characters are the alphabets' edges, both alphabets'
// last two letters, the padding, white space and a zero byte; bytes above
// 0x7f, which libsodium reads as letters, are always refused.
TEST(Base64, LongTextsRefuseAndReadAsLibsodiumWhereverACharacterStands)
{
    static constexpr char put_in_letters[] = "@AZ[`az{/09:+-_=. \n\0\x7f\x80\xc0\xff";
    constexpr std::string_view put_in(put_in_letters, sizeof put_in_letters - 1);
    std::mt19937 random(13);
    for (auto form : forms) {
        for (std::size_t length : {32u, 48u, 63u, 64u, 95u, 100u, 129u}) {
            std::string bytes(length, '\0');
            for (auto& byte : bytes)
                byte = static_cast<char>(random());
            const std::string text = base64::encode(bytes, form);
            ASSERT_EQ(base64::decode(text, form), bytes) << length;
            for (std::size_t at = 0; at < text.size(); ++at) {
                for (char c : put_in) {
                    std::string changed = text;
                    changed[at] = c;
                    const bool ascii = static_cast<unsigned char>(c) < 0x80;
                    EXPECT_EQ(base64::decode(changed, form), ascii ? sodium_decode(changed, form) : std::nullopt)
                        << "length " << length << ", " << int(static_cast<unsigned char>(c)) << " at " << at;
                }
            }
        }
    }
}

}  // namespace
