// Attachments against the fake backend: a large file up and down intact, the
// media type and Base64 of downloads, and the typed list and upload answers.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>
#include <random>

#include "backend_commands/social_device.hpp"
#include "base64/base64.hpp"
#include "records/attachment.hpp"

namespace social_test {
namespace {

// Sends attachment commands from a device to the fake backend and checks both ends: the answer the
// device gives and the requests or bytes the server side holds. The large round trip fills a
// buffer with repeatable random bytes and compares SHA-256 digests, so a mismatch prints a short
// text and not megabytes. The remaining tests steer the backend first, with canned routes, a
// refused token or a truncated body, and then invoke the command. That steering has to come just
// before the request it is meant for.
std::string sha256(std::string_view bytes)
{
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return base64::encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()),
                          base64::standard_padded);
}

std::string random_bytes(std::size_t size)
{
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937_64 random(42);
    std::string bytes(size, '\0');
    for (std::size_t at = 0; at < size; at += 8) {
        auto word = random();
        // The last word is cut to the bytes that remain. With 25 MiB + 1 bytes the final step
        // starts at 26214400 and copies one byte; a full eight would write past the end of the
        // string.
        std::memcpy(bytes.data() + at, &word, std::min<std::size_t>(8, size - at));
    }
    return bytes;
}

TEST_F(SocialTest, ALargeFileIsUploadedAndDownloadedIntact)
{
    // 26214401 leaves a remainder of 2 when divided by 3, so the encoded text ends in a two-byte
    // group with one "=".
    constexpr std::size_t size = 25 * 1024 * 1024 + 1;  // not a whole number of Base64 groups
    auto bytes = random_bytes(size);
    // The digest is taken before the buffer is emptied and is all that later checks have to
    // compare with.
    auto expected_hash = sha256(bytes);
    auto meta = ada.ok("attachment_upload", {{"fileName", "scan.bin"},
                                             {"mime", "application/x-scan"},
                                             {"dataBase64", base64::encode(bytes, base64::standard_padded)}});
    bytes.clear();
    bytes.shrink_to_fit();
    EXPECT_EQ(meta["sizeBytes"], size);
    EXPECT_FALSE(meta.contains("url"));
    auto id = meta["id"].get<std::string>();
    // The stored bytes are checked apart from the download, so an upload fault that the download
    // happened to undo would still show.
    EXPECT_EQ(sha256(*social.attachment_bytes(id)), expected_hash);
    EXPECT_EQ(server.count("POST", "/v1/attachments"), 1u);

    auto reply = ada.invoke_text("attachment_download", {{"id", id}});
    ASSERT_TRUE(reply) << reply.error();
    auto download = json::read_text<records::AttachmentDownloadResponse>(*reply);
    ASSERT_TRUE(download) << download.error();
    EXPECT_EQ(download->mime, "application/x-scan");
    auto downloaded = base64::decode(download->dataBase64, base64::standard_padded);
    ASSERT_TRUE(downloaded);
    EXPECT_EQ(sha256(*downloaded), expected_hash);
}

TEST_F(SocialTest, ADownloadCarriesItsMediaTypeAndPaddedBase64)
{
    struct Case {
        std::string body;
        std::optional<std::string> content_type;
        std::string mime;
        std::string data;
    };
    // Bodies of three, one and two bytes give no, two and one padding signs. A content type is
    // kept whole, with its tab and parameter, while a missing one and one with bytes outside ASCII
    // both become application/octet-stream.
    const std::vector<Case> cases = {
        {"abc", "image/png", "image/png", "YWJj"},
        {"a", "text/plain;\tcharset=utf-8", "text/plain;\tcharset=utf-8", "YQ=="},
        {"ab", std::nullopt, "application/octet-stream", "YWI="},
        {"", "caf\xc3\xa9/x", "application/octet-stream", ""},
    };
    int index = 0;
    for (const auto& c : cases) {
        auto path = "/v1/attachments/case-" + std::to_string(index++);
        server.route("GET", path, [c](const auto&, const auto&) {
            return fake_backend::Reply{200, c.body, c.content_type.value_or("")};
        });
        // The prefix "/v1/attachments/" is 16 characters long, so the id left over is "case-0",
        // "case-1" and so on.
        auto reply = ada.invoke("attachment_download", {{"id", path.substr(16)}});
        ASSERT_TRUE(reply) << reply.error();
        EXPECT_EQ(reply->dump(), json::Value({{"mime", c.mime}, {"dataBase64", c.data}}).dump()) << path;
    }
}

TEST_F(SocialTest, ADownloadCutShortIsAnError)
{
    auto meta = ada.ok("attachment_upload", {{"fileName", "a"}, {"mime", "text/plain"}, {"dataBase64", "aGVsbG8="}});
    // Armed after the upload, so it is the download that loses its end. The partial content has to
    // surface as an error, not as a shorter file.
    server.truncate_body_next("/v1/attachments/");
    auto reply = ada.invoke("attachment_download", {{"id", meta["id"]}});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "error decoding response body");
}

TEST_F(SocialTest, ADownloadAfterARefusedTokenHoldsOnlyTheResentBody)
{
    auto id =
        ada.ok("attachment_upload", {{"fileName", "a"}, {"mime", "text/plain"}, {"dataBase64", "aGVsbG8="}})["id"];
    // The first download answer is the 401 with its JSON text, the second is the file. If bytes of
    // the first were kept, the Base64 would no longer be that of "hello".
    server.fail_next("/v1/attachments/", 401, 1, R"({"error":"expired"})");
    EXPECT_EQ(ada.ok("attachment_download", {{"id", id}}),
              (json::Value{{"mime", "text/plain"}, {"dataBase64", "aGVsbG8="}}));
    // Without the closing slash the path is that of the upload, whose body must go out whole a
    // second time for "hi" to be stored.
    server.fail_next("/v1/attachments", 401, 1, R"({"error":"expired"})");
    auto again = ada.ok("attachment_upload", {{"fileName", "b"}, {"mime", "text/plain"}, {"dataBase64", "aGk="}});
    EXPECT_EQ(*social.attachment_bytes(again["id"]), "hi");
}

TEST_F(SocialTest, TheListAndTheUploadAnswerAreReadAsAttachmentRecords)
{
    EXPECT_EQ(ada.ok("attachment_list"), json::Value::array());
    auto meta = ada.ok("attachment_upload", {{"fileName", "n\"q.png"}, {"mime", "image/png"}, {"dataBase64", "aGk="}});
    EXPECT_EQ(json::Value::parse(server.requests().back().body),
              (json::Value{{"fileName", "n\"q.png"}, {"mime", "image/png"}, {"dataBase64", "aGk="}}));
    auto list = ada.ok("attachment_list");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], meta);
    EXPECT_EQ(list[0]["kind"], "image");
    EXPECT_EQ(ada.ok("attachment_delete", {{"id", meta["id"]}}), json::Value(nullptr));
    EXPECT_EQ(ada.ok("attachment_list"), json::Value::array());

    // A content that is not Base64 still travels as valid JSON; the backend refuses it.
    auto refused = ada.invoke("attachment_upload", {{"fileName", "a"}, {"mime", "b"}, {"dataBase64", "x\"\\\n"}});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("dataBase64 is not Base64"), std::string::npos);

    // The canned upload answer has a number for createdAt; the list entry below has text there but
    // lacks hasText. Either is enough to make the whole answer unreadable, even under a success
    // status.
    server.route("POST", "/v1/attachments", [](const auto&, const auto&) {
        return fake_backend::Reply{
            201, R"({"id":"a","kind":"file","mime":"x","fileName":"f","sizeBytes":1,"hasText":false,"createdAt":5})"};
    });
    server.route("GET", "/v1/attachments", [](const auto&, const auto&) {
        return fake_backend::Reply{
            200,
            R"({"attachments":[{"id":"a","kind":"file","mime":"x","fileName":"f","sizeBytes":1,"createdAt":""}]})"};
    });
    for (const char* name : {"attachment_upload", "attachment_list"}) {
        auto reply = ada.invoke(name, {{"fileName", "a"}, {"mime", "b"}, {"dataBase64", ""}});
        ASSERT_FALSE(reply) << name;
        EXPECT_EQ(reply.error(), "error decoding response body");
    }
}

}  // namespace
}  // namespace social_test
