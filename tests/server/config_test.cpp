/*
 * Runs read_invocation on hand-made argument lists and checks either the Config that comes out or
 * the text of the refusal. Settings reach it by two paths, flags in the list and a
 * zintra-server.json in the folder named by --data, and the tests write that JSON file themselves.
 * Within one test the same file is rewritten between reads, so the order of statements decides
 * which content a read sees. Secrets are named in the JSON by path and read from files of their
 * own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/main/config.hpp"
#include "temporary_folder/temporary_folder.hpp"

namespace server_main {
namespace {

// The words are taken by value because read_invocation gets mutable char pointers into them; they
// live until the call returns. No program name goes in front: the list starts at the command or
// the first flag.
std::expected<Invocation, std::string> read(std::vector<std::string> words)
{
    std::vector<char*> arguments;
    // The reference matters: a pointer into a per-iteration copy would dangle once that iteration
    // ended.
    for (auto& word : words)
        arguments.push_back(word.data());
    return read_invocation(arguments);
}

TEST(Config, FlagsOverTheFileOverTheDefaults)
{
    const temporary_folder::TemporaryFolder temporary("zintra-server-config");
    const std::filesystem::path& folder = temporary.path();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the read below opens it.
    std::ofstream(folder / "zintra-server.json") << R"({"listen":"0.0.0.0:9000","tombstoneDays":30})";
    // The file says 30 days and the flag says 7, so a result of 7 shows the flag winning, while
    // listen, given only in the file, must come from there.
    auto read_back = read({"serve", "--data", folder.string(), "--tombstone-days", "7"});
    ASSERT_TRUE(read_back) << read_back.error();
    EXPECT_EQ(read_back->config.listen, "0.0.0.0:9000");
    EXPECT_EQ(read_back->config.tombstone_days, 7);
    // Neither the database nor the key file is set anywhere, so both locations are derived from
    // the --data folder.
    EXPECT_EQ(read_back->config.database_location(), (folder / "zintra-server.sqlite3").string());
    EXPECT_EQ(read_back->config.key_path(), folder / "server.key");
    EXPECT_FALSE(read_back->config.strict_client);
    auto strict = read({"serve", "--data", folder.string(), "--strict-client", "--threads", "2"});
    ASSERT_TRUE(strict) << strict.error();
    EXPECT_TRUE(strict->config.strict_client);
    EXPECT_EQ(strict->config.threads, 2u);
    // A number where a string belongs must refuse the whole read, not fall back to the default
    // address.
    std::ofstream(folder / "zintra-server.json") << R"({"listen":9000})";
    EXPECT_FALSE(read({"--data", folder.string()}));
}

TEST(Config, TheFilesAiSectionNamesTheProviderAndItsKeyFileWhichIsNeverRequired)
{
    const temporary_folder::TemporaryFolder temporary("zintra-server-config");
    const std::filesystem::path& folder = temporary.path();
    // The folder holds no zintra-server.json yet, which is accepted and leaves AI unconfigured.
    auto without_ai = read({"--data", folder.string()});
    ASSERT_TRUE(without_ai) << without_ai.error();
    EXPECT_FALSE(without_ai->config.ai.configured());
    // The key file ends in a newline, as editors leave it; the key is expected back without it.
    std::ofstream(folder / "ai.key") << "sk-local\n";
    std::ofstream(folder / "zintra-server.json") << R"({"ai":{"baseUrl":"http://127.0.0.1:11434/v1",
        "apiKeyFile":")" << (folder / "ai.key").string()
                                                 << R"(",
        "models":[{"id":"meta-llama/llama-3.1-8b","upstream":"llama3.1:8b","name":"Llama 3.1 8B"}],
        "monthlyTokenBudget":100000,"transcription":{"baseUrl":"http://127.0.0.1:8080/v1"}}})";
    auto with_ai = read({"--data", folder.string()});
    ASSERT_TRUE(with_ai) << with_ai.error();
    const server_ai::AiSettings& ai = with_ai->config.ai;
    EXPECT_EQ(ai.base_url, "http://127.0.0.1:11434/v1");
    EXPECT_EQ(ai.api_key, "sk-local");
    // The file names no default model, so the id of the only one listed is expected to stand in,
    // and asking for no particular model finds it too.
    EXPECT_EQ(ai.default_model, "meta-llama/llama-3.1-8b");
    EXPECT_EQ(ai.model_for(std::nullopt)->upstream_name(), "llama3.1:8b");
    EXPECT_EQ(ai.monthly_token_budget, 100000);
    EXPECT_EQ(ai.transcription_base_url, "http://127.0.0.1:8080/v1");
    std::ofstream(folder / "zintra-server.json") << R"({"ai":{"models":[{"name":"no id"}]}})";
    auto refused = read({"--data", folder.string()});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("is not valid"), std::string::npos);
}

TEST(Config, TheFilesS3SectionNamesTheBucketAndItsSecretFileOrIsRefusedWithTheReason)
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/zintra-server-config-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    std::ofstream(folder / "s3.secret") << "a-secret\n";
    const std::string secret_file = (folder / "s3.secret").string();
    // Opening the stream truncates the file, so each call replaces the whole section before
    // reading it back.
    auto section = [&](const std::string& endpoint, const std::string& bucket, const std::string& secret) {
        std::ofstream(folder / "zintra-server.json")
            << R"({"s3":{"endpoint":")" << endpoint << R"(","bucket":")" << bucket
            << R"(","accessKeyId":"an-id","secretAccessKeyFile":")" << secret << R"("}})";
        return read({"--data", folder.string()});
    };
    auto read_back = section("https://s3.example.org/", "zintra-blobs", secret_file);
    ASSERT_TRUE(read_back) << read_back.error();
    ASSERT_TRUE(read_back->config.s3);
    EXPECT_EQ(read_back->config.s3->bucket, "zintra-blobs");
    // The section gives no region, so this is the default.
    EXPECT_EQ(read_back->config.s3->region, "us-east-1");
    EXPECT_EQ(read_back->config.s3->access_key_id, "an-id");
    EXPECT_EQ(read_back->config.s3->secret_access_key, "a-secret");
    struct Refused {
        std::string endpoint, bucket, secret, reason;
    };
    // Each row spoils one value and keeps the other two usable: an endpoint without a scheme, a
    // bucket with a slash, a secret file that does not exist.
    for (const Refused& refused : std::vector<Refused>{
             {"s3.example.org", "b", secret_file, "\"endpoint\" must be"},
             {"https://s3.example.org", "a/b", secret_file, "\"bucket\" must be"},
             {"https://s3.example.org", "b", (folder / "missing").string(), "cannot read the secret"},
         }) {
        auto answer = section(refused.endpoint, refused.bucket, refused.secret);
        ASSERT_FALSE(answer) << refused.reason;
        EXPECT_NE(answer.error().find(refused.reason), std::string::npos) << answer.error();
    }
    std::filesystem::remove_all(folder);
}

TEST(Config, AnUnknownOrIncompleteSettingIsRefusedAndHelpNamesEveryOne)
{
    EXPECT_FALSE(read({"--data", "/nonexistent-zintra", "--colour", "blue"}));
    EXPECT_FALSE(read({"--data", "/nonexistent-zintra", "--listen"}));
    EXPECT_FALSE(read({"--data", "/nonexistent-zintra", "--threads", "0"}));
    EXPECT_TRUE(read({"--help"})->help);
    for (const char* flag :
         {"--config", "--listen", "--data", "--database", "--key-file", "--threads", "--tombstone-days"})
        EXPECT_NE(help_text().find(flag), std::string::npos) << flag;
}

}  // namespace
}  // namespace server_main
