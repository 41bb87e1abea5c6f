/*
 * Checks a file-backed credential store through get, set and remove against a real file in a
 * temporary folder. The fixture opens the store on a path whose parent folders it does not create,
 * so a test either leaves that to set or makes them itself. Results have two layers: a failed call
 * carries an error, while a successful get may still hold no entry, and the tests keep the two
 * apart. Further stores opened on the same path stand in for other processes.
 */
#include "platform/credentials/credential_store.hpp"

#include <gtest/gtest.h>

#include "temporary_folder/temporary_folder.hpp"

#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using platform::credentials::open_file_credential_store;

class FileCredentialStoreTest : public ::testing::Test {
protected:
    temporary_folder::TemporaryFolder temporary_{"zintra-credentials"};  // removed after the teardown

    void SetUp() override
    {
        root_ = temporary_.path();
        file_ = root_ / "data" / "com.zintra.app" / "credentials.json";
        store_ = open_file_credential_store(file_);
    }

    static mode_t mode_of(const std::filesystem::path& path)
    {
        struct stat info { };
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        // Drops the file type bits but keeps setuid, setgid and sticky beside the permissions, so
        // 0100600 becomes 0600.
        return info.st_mode & 07777;
    }

    std::filesystem::path root_;
    std::filesystem::path file_;
    std::shared_ptr<platform::credentials::CredentialStore> store_;
};

TEST_F(FileCredentialStoreTest, MissingEntryIsNoEntryEvenBeforeTheFileExists)
{
    auto value = store_->get("com.zintra.app", "backend_user_id");
    ASSERT_TRUE(value) << value.error();
    EXPECT_EQ(*value, std::nullopt);
    // Removing an entry that is absent counts as success.
    EXPECT_TRUE(store_->remove("com.zintra.app", "backend_user_id"));
}

TEST_F(FileCredentialStoreTest, StoresReplacesAndDeletesEntriesPrivately)
{
    ASSERT_TRUE(store_->set("com.zintra.app", "token", "first"));
    ASSERT_TRUE(store_->set("com.zintra.app", "token", "second"));
    ASSERT_TRUE(store_->set("other.service", "token", "elsewhere"));
    EXPECT_EQ(*store_->get("com.zintra.app", "token"), "second");
    EXPECT_EQ(*store_->get("other.service", "token"), "elsewhere");

    EXPECT_EQ(mode_of(file_), 0600u);
    EXPECT_EQ(mode_of(file_.parent_path()), 0700u);

    ASSERT_TRUE(store_->remove("com.zintra.app", "token"));
    EXPECT_EQ(*store_->get("com.zintra.app", "token"), std::nullopt);
    EXPECT_EQ(*store_->get("other.service", "token"), "elsewhere");

    // A second instance (as another process would) sees the same entries.
    auto again = open_file_credential_store(file_);
    EXPECT_EQ(*again->get("other.service", "token"), "elsewhere");
}

TEST_F(FileCredentialStoreTest, DamagedFileIsAnErrorAndIsLeftAlone)
{
    std::filesystem::create_directories(file_.parent_path());
    // Broken syntax, a top level that is not an object, and a secret that is not a string: the
    // last is valid JSON but still counts as damage.
    for (std::string damaged : {"{not json", "[1,2]", "{\"com.zintra.app\": {\"token\": 5}}"}) {
        std::ofstream(file_) << damaged;
        auto value = store_->get("com.zintra.app", "token");
        ASSERT_FALSE(value) << damaged;
        EXPECT_NE(value.error().find("damaged"), std::string::npos);
        // A set that went ahead would overwrite contents that might still be recovered by hand.
        EXPECT_FALSE(store_->set("com.zintra.app", "token", "new"));
        std::ifstream in(file_);
        std::string kept((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(kept, damaged);
    }
}

TEST_F(FileCredentialStoreTest, UnreadableFileIsAnErrorNotNoEntry)
{
    std::filesystem::create_directories(file_);  // a folder where the file should be
    auto value = store_->get("com.zintra.app", "token");
    ASSERT_FALSE(value);
    EXPECT_NE(value.error().find(file_.string()), std::string::npos);
}

// Eight threads write ten distinct keys each, "0.0" to "7.9". A writer that read the file before
// another's change and saved after it would drop that change, so all 80 keys must be there at the
// end.
TEST_F(FileCredentialStoreTest, ConcurrentWritersKeepEveryEntry)
{
    std::vector<std::thread> writers;
    for (int writer = 0; writer < 8; ++writer)
        writers.emplace_back([this, writer] {
            // Separate instances contend through the file lock, as processes do.
            auto own = open_file_credential_store(file_);
            for (int i = 0; i < 10; ++i)
                ASSERT_TRUE(own->set("com.zintra.app", std::to_string(writer) + "." + std::to_string(i), "v"));
        });
    for (auto& writer : writers)
        writer.join();
    for (int writer = 0; writer < 8; ++writer)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(*store_->get("com.zintra.app", std::to_string(writer) + "." + std::to_string(i)), "v");
}

}  // namespace
