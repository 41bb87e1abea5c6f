#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "server/main/config.hpp"

namespace server_main {
namespace {

std::expected<Invocation, std::string> read(std::vector<std::string> words)
{
    std::vector<char*> arguments;
    for (auto& word : words)
        arguments.push_back(word.data());
    return read_invocation(arguments);
}

TEST(Config, FlagsOverTheFileOverTheDefaults)
{
    char pattern[] = "/tmp/zintra-server-config-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    std::ofstream(folder / "zintra-server.json") << R"({"listen":"0.0.0.0:9000","tombstoneDays":30})";
    auto read_back = read({"serve", "--data", folder.string(), "--tombstone-days", "7"});
    ASSERT_TRUE(read_back) << read_back.error();
    EXPECT_EQ(read_back->config.listen, "0.0.0.0:9000");
    EXPECT_EQ(read_back->config.tombstone_days, 7);
    EXPECT_EQ(read_back->config.database_location(), (folder / "zintra-server.sqlite3").string());
    EXPECT_EQ(read_back->config.key_path(), folder / "server.key");
    std::ofstream(folder / "zintra-server.json") << R"({"listen":9000})";
    EXPECT_FALSE(read({"--data", folder.string()}));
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
