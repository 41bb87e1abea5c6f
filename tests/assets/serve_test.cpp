/*
 * Checks how request paths turn into front-end files and how those files are served from a
 * brotli-compressed table. The fixture builds a small table in memory for the path, content type
 * and failure cases. The EmbeddedAssets tests instead walk the built front end on disk and compare
 * it with the table compiled into the program, so they depend on that folder being present.
 */
#include <algorithm>
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "assets/embedded.hpp"
#include "assets/serve.hpp"

namespace {

// Compresses text into a buffer of the encoder's worst-case size plus a little slack. The size
// variable goes in as the capacity and comes back as the number of bytes written, to which the
// buffer is then cut.
std::vector<std::uint8_t> brotli(const std::string& text)
{
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    std::size_t size = out.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
    out.resize(size);
    return out;
}

// A small table built the way the build tool builds the real one.
class AssetServeTest : public testing::Test {
protected:
    AssetServeTest()
    {
        // A std::map hands its files out in key order, so the entries below are sorted by path.
        const std::map<std::string, std::string> files{
            {"/index.html", "<!doctype html><title>Zintra</title>"},
            {"/assets/App-D1F3J87K.js", "export const app = 1;"},
            {"/assets/index-AbCdEf12.css", "body{}"},
            {"/zintra.svg", "<svg/>"},
            {"/assets/notification-sound-12345678.mp3", std::string(34560, '\x7f')},
            {"/fonts/sora-latin.woff2", "wOF2"},
            {"/docs.html", "<p>docs</p>"},
            {"/guide/index.html", "<p>guide</p>"},
            {"/with space.txt", "spaced"},
        };
        for (const auto& [key, text] : files) {
            keys_.push_back(key);
            blobs_.push_back(brotli(text));
            sizes_.push_back(text.size());
        }
        // Entries are made only after keys_ and blobs_ are complete, since growing those vectors
        // could move the elements an entry was made from.
        for (std::size_t i = 0; i < keys_.size(); ++i)
            entries_.push_back({keys_[i], blobs_[i], sizes_[i]});
        table_.emplace(entries_);
    }

    std::vector<std::string> keys_;
    std::vector<std::vector<std::uint8_t>> blobs_;
    std::vector<std::size_t> sizes_;
    std::vector<assets::Asset> entries_;
    // Optional because the table can be built only once the constructor body has filled entries_.
    std::optional<assets::AssetTable> table_;
};

TEST_F(AssetServeTest, PathsResolveWithTheFallbacks)
{
    // An exact key wins; otherwise /docs finds /docs.html and /guide finds /guide/index.html, and
    // whatever still has no match gets the host page. Percent escapes are decoded before the
    // lookup, so %2F works as a slash, while the malformed %zz ends at the host page like an
    // unknown path.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"index.html", "/index.html"},
        {"/assets/App-D1F3J87K.js", "/assets/App-D1F3J87K.js"},
        {"/assets/App-D1F3J87X.js", "/index.html"},  // a typing error in the hash
        {"/docs", "/docs.html"},
        {"/guide", "/guide/index.html"},
        {"/guide/", "/guide/index.html"},
        {"/no/such/page", "/index.html"},
        {"/with%20space.txt", "/with space.txt"},
        {"/assets%2FApp-D1F3J87K.js", "/assets/App-D1F3J87K.js"},
        {"/%zz", "/index.html"},
        {"/../index.html", "/index.html"},
    };
    for (const auto& [path, key] : cases)
        EXPECT_EQ(assets::resolve_key(*table_, path), key) << path;
}

TEST_F(AssetServeTest, ServesDecompressedBytesWithTheirContentType)
{
    // The root path takes its type from the file it resolves to, and .txt shows the fallback type
    // for an extension without one of its own.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/", "text/html"},
        {"/assets/App-D1F3J87K.js", "text/javascript"},
        {"/assets/index-AbCdEf12.css", "text/css"},
        {"/zintra.svg", "image/svg+xml"},
        {"/assets/notification-sound-12345678.mp3", "audio/mpeg"},
        {"/fonts/sora-latin.woff2", "font/woff2"},
        {"/with%20space.txt", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) {
        assets::Response response = assets::serve(*table_, path);
        EXPECT_EQ(response.status, 200) << path;
        EXPECT_EQ(response.content_type, type) << path;
    }
    EXPECT_EQ(assets::serve(*table_, "/assets/App-D1F3J87K.js").body, "export const app = 1;");
    // One repeated byte compresses to far less than 34560 bytes, so this size can only be that of
    // the decompressed body.
    EXPECT_EQ(assets::serve(*table_, "/assets/notification-sound-12345678.mp3").body.size(), 34560u);
}

TEST_F(AssetServeTest, DamagedEntryAndMissingHostDocument)
{
    // These three bytes do not decompress to the 10 bytes the entry promises, so the path is found
    // but answers 500. The empty table has no host page to fall back on, which makes it a 404
    // instead.
    std::vector<std::uint8_t> garbage{1, 2, 3};
    std::vector<assets::Asset> damaged{{"/index.html", garbage, 10}};
    assets::AssetTable broken(damaged);
    EXPECT_EQ(assets::serve(broken, "/").status, 500);
    assets::AssetTable empty(std::span<const assets::Asset>{});
    EXPECT_EQ(assets::serve(empty, "/anything").status, 404);
}

// The embedded table holds every file of the built front end, byte for byte.
TEST(EmbeddedAssets, MatchTheBuiltFrontEnd)
{
    namespace fs = std::filesystem;
    const fs::path dist = ZINTRA_DIST_DIR;
    const assets::AssetTable& table = assets::embedded_assets();
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        // Table keys are the path relative to the build folder, with forward slashes and one
        // leading slash.
        std::string key = "/" + fs::relative(entry.path(), dist).generic_string();
        const assets::Asset* asset = table.find(key);
        ASSERT_NE(asset, nullptr) << key;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto decompressed = assets::decompress(*asset);
        ASSERT_TRUE(decompressed) << key;
        EXPECT_EQ(*decompressed, bytes) << key;
    }
    // The loop proves that each file is in the table; equal counts also rule out table entries
    // that have no file behind them.
    EXPECT_EQ(table.size(), files);
    EXPECT_NE(table.find("/index.html"), nullptr);
}

// The web engine keeps an ASCII script or stylesheet as the bytes it was served,
// and any other as a second, decoded copy at two bytes a character.
TEST(EmbeddedAssets, ScriptsStylesAndPagesAreAscii)
{
    namespace fs = std::filesystem;
    const fs::path dist = ZINTRA_DIST_DIR;
    std::size_t checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".js" && extension != ".css" && extension != ".html"))
            continue;
        ++checked;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The cast matters where char is signed: a byte such as 0xC3 would be negative there and
        // never compare greater than 0x7f.
        const auto wide =
            std::ranges::find_if(bytes, [](char byte) { return static_cast<unsigned char>(byte) > 0x7f; });
        // On failure the message shows up to 80 bytes around the spot, starting 40 before it but
        // not before the file's start: byte 100 shows from 60, byte 10 from 0.
        EXPECT_TRUE(wide == bytes.end()) << entry.path().filename() << " holds a character past ASCII at byte "
                                         << (wide - bytes.begin()) << ": "
                                         << bytes.substr(std::max<std::ptrdiff_t>(0, wide - bytes.begin() - 40), 80);
    }
    // Without this the test would pass on a folder that holds no scripts, stylesheets or pages.
    EXPECT_GT(checked, 0u);
}

}  // namespace
