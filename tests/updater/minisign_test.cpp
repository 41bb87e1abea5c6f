/*
 * Checks the reading and verifying of minisign keys and signatures, the ordering of release
 * versions and the reading of release manifests. The signature tests make fresh random keys with
 * SigningKey, read the encoded public half back through read_public_key and hand it to verify with
 * a signature from the same helper. Exact error texts are compared where it matters which check
 * refused. The version and manifest tests need no keys and work on literal strings.
 */
#include <gtest/gtest.h>

#include "platform/updater/manifest.hpp"
#include "platform/updater/minisign.hpp"
#include "signing_key.hpp"

namespace {

namespace minisign = platform::minisign;
using test_signing::SigningKey;

// The span owns nothing, so the text has to outlive its use.
std::span<const std::uint8_t> bytes_of(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Minisign, PublicKeyOfTheSettingsFormIsRead)
{
    SigningKey maker;
    std::string encoded = maker.encoded_public_key();
    // The key line is 2 + 8 + 32 = 42 bytes, 56 characters in base64. The comment line with its
    // newline is another 56, and the last newline makes 113 bytes, so the outer base64 needs 38
    // groups of 4 characters: 152.
    EXPECT_EQ(encoded.size(), 152u);
    auto key = minisign::read_public_key(encoded);
    ASSERT_TRUE(key) << key.error();
    EXPECT_EQ(key->key_id, maker.key_id);
    EXPECT_TRUE(std::equal(key->key.begin(), key->key.end(), maker.public_key.begin()));

    for (const char* bad : {"", "not base64!", "aGVsbG8="})
        EXPECT_FALSE(minisign::read_public_key(bad)) << bad;
}

TEST(Minisign, GoodSignaturesVerifyInBothForms)
{
    SigningKey maker;
    auto key = *minisign::read_public_key(maker.encoded_public_key());
    std::string package = "package bytes \x01\x02";
    for (bool prehashed : {true, false}) {
        auto verified = minisign::verify(key, maker.sign(package, prehashed), bytes_of(package));
        EXPECT_TRUE(verified) << (prehashed ? "prehashed: " : "plain: ") << verified.error();
    }
}

TEST(Minisign, OtherKeyTamperedPackageAndAlteredCommentAreRefused)
{
    SigningKey maker, stranger;
    auto key = *minisign::read_public_key(maker.encoded_public_key());
    std::string package = "the real package";

    // The two key ids are drawn at random, so this is refused by its id and the message can name
    // the cause.
    auto foreign = minisign::verify(key, stranger.sign(package), bytes_of(package));
    ASSERT_FALSE(foreign);
    EXPECT_EQ(foreign.error(), "the package was signed with another key");

    // The same key id with another secret: the signature itself must fail.
    stranger.key_id = maker.key_id;
    auto forged = minisign::verify(key, stranger.sign(package), bytes_of(package));
    ASSERT_FALSE(forged);
    EXPECT_EQ(forged.error(), "the package signature does not match the package");

    // The length is the same and just the last letter differs, so the contents themselves have to
    // be checked.
    auto tampered = minisign::verify(key, maker.sign(package), bytes_of("the real packagf"));
    ASSERT_FALSE(tampered);
    EXPECT_EQ(tampered.error(), "the package signature does not match the package");

    // Swap the trusted comment of a valid signature file.
    std::string signature = maker.sign(package);
    // Base64 text is longer than the bytes it encodes, so this size is enough; length then tells
    // how many were written.
    std::vector<std::uint8_t> file(signature.size());
    std::size_t length = 0;
    ASSERT_EQ(sodium_base642bin(file.data(), file.size(), signature.data(), signature.size(), nullptr, &length, nullptr,
                                sodium_base64_VARIANT_ORIGINAL),
              0);
    std::string text(reinterpret_cast<const char*>(file.data()), length);
    auto at = text.find("timestamp:1700000000");
    // Both stamps are 20 characters, so the file keeps its layout. The package signature still
    // matches; what fails is the second signature, which covers the first one together with the
    // trusted comment.
    text.replace(at, 20, "timestamp:1800000000");
    auto altered = minisign::verify(key, test_signing::base64(text), bytes_of(package));
    ASSERT_FALSE(altered);
    EXPECT_EQ(altered.error(), "the signature's trusted comment has been altered");

    EXPECT_FALSE(minisign::verify(key, "", bytes_of(package)));
    EXPECT_FALSE(minisign::verify(key, test_signing::base64("untrusted comment: x\n"), bytes_of(package)));
}

TEST(ReleaseVersions, CompareBySemanticPrecedence)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Numbers compare as numbers, so 10 is above 9 and pre-release 2 is below 10. A pre-release
    // ranks below its release, a word above a number, and a longer list above its own prefix. A
    // leading v and the build part after + do not count.
    const Case cases[] = {
        {"0.31.0", "0.31.0", 0},     {"0.32.0", "0.31.0", 1},       {"0.31.0", "0.31.1", -1},
        {"1.0.0", "0.99.99", 1},     {"0.10.0", "0.9.0", 1},        {"v1.2.3", "1.2.3", 0},
        {"1.0.0-beta", "1.0.0", -1}, {"1.0.0-2", "1.0.0-10", -1},   {"1.0.0-alpha", "1.0.0-1", 1},
        {"1.0.0-a.1", "1.0.0-a", 1}, {"1.0.0+build.7", "1.0.0", 0},
    };
    for (const auto& c : cases) {
        auto order = platform::compare_versions(c.a, c.b);
        ASSERT_TRUE(order) << c.a << " vs " << c.b;
        EXPECT_EQ(*order, c.expected) << c.a << " vs " << c.b;
    }
    // There must be exactly three numbers without leading zeros, and a hyphen must be followed by
    // something.
    for (const char* bad : {"", "1.0", "1.0.0.0", "01.0.0", "a.b.c", "1.0.0-"})
        EXPECT_FALSE(platform::compare_versions(bad, "1.0.0")) << bad;
}

TEST(ReleaseManifest, ReadsThisPlatformsPackage)
{
    auto manifest = platform::read_manifest(
        R"({"version":"0.32.0","notes":"Faster","pub_date":"2026-01-01T00:00:00Z",
          "platforms":{"linux-x86_64":{"url":"https://r/z.deb","signature":"c2ln"},
                       "windows-x86_64":{"url":"https://r/z.msi","signature":"x"}}})",
        "linux-x86_64");
    ASSERT_TRUE(manifest) << manifest.error();
    EXPECT_EQ(manifest->version, "0.32.0");
    EXPECT_EQ(manifest->notes, "Faster");
    ASSERT_TRUE(manifest->package);
    EXPECT_EQ(manifest->package->url, "https://r/z.deb");

    // A release without a package for this platform is still a good manifest: the read succeeds
    // and package stays empty. Missing notes are accepted too.
    auto elsewhere = platform::read_manifest(R"({"version":"0.32.0","platforms":{}})", "linux-x86_64");
    ASSERT_TRUE(elsewhere);
    EXPECT_FALSE(elsewhere->package);

    for (const char* bad :
         {"[]", "{}", R"({"version":"soon"})", "{", R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":1}}})"})
        EXPECT_FALSE(platform::read_manifest(bad, "linux-x86_64")) << bad;
}

TEST(ReleaseManifest, IsReadByTheStrictReaderWithItsLimits)
{
    // D800 is the first half of a surrogate pair and needs a second escape after it. Column 35 is
    // the closing quote that stands there instead.
    EXPECT_EQ(platform::read_manifest(R"({"version":"1.0.0","notes":"\uD800"})", "linux-x86_64").error(),
              "the release manifest is not JSON: unexpected end of hex escape at line 1 column 35");
    // The text before the brackets is 27 characters long, so column 154 is the 127th bracket. With
    // the outer object that makes 128 open levels, which is where the reader gives up.
    std::string deep = R"({"version":"1.0.0","notes":)" + std::string(200, '[') + std::string(200, ']') + "}";
    EXPECT_EQ(platform::read_manifest(deep, "linux-x86_64").error(),
              "the release manifest is not JSON: recursion limit exceeded at line 1 column 154");
}

}  // namespace
