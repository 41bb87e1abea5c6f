/*
 * Writes twenty short memos, a chunked one and a tombstone, then searches the raw bytes of the
 * database and its write-ahead log for pieces of the plain text. The same records are then loaded
 * back, and the sqlite3 command-line tool checks the file from outside the program.
 */
#include "local_store/collection_loader.hpp"
#include "local_store/object_writer.hpp"
#include "store_fixture.hpp"

#include <cstdio>
#include <fstream>

namespace {

using namespace local_store;
using store_test::Memo;
using store_test::MemoPolicy;
using store_test::StoreTest;

std::string read_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string run_command(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    pclose(pipe);
    return output;
}

class AtRestTest : public StoreTest { };

TEST_F(AtRestTest, NoByteOfARecordsTextReachesTheFiles)
{
    const std::string secret = "Meet Quentin at the harbour, code word AZURE-PELICAN-7731";
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(put_object<MemoPolicy>(store(), "memos", "m" + std::to_string(i),
                                           Memo{"m" + std::to_string(i), secret, i}));
    // A chunked record too, its text repeated across the cuts.
    std::string long_text;
    while (long_text.size() < 1'700'000)
        long_text += secret;
    ASSERT_TRUE(put_object<MemoPolicy>(store(), "memos", "long", Memo{"long", long_text, 99}));
    ASSERT_TRUE(write_tombstone(store(), "memos", "m0", delete_marker("m0")));

    // Read the files while a connection is open, so the write-ahead log is still there.
    auto open_connection = connection();
    std::string bytes = read_bytes(store_file()) + read_bytes(store_file().string() + "-wal");
    // A missing file reads as an empty string, in which no search below could find anything, so
    // the size shows that the long record really reached the disk.
    ASSERT_GT(bytes.size(), 1'700'000u);
    // Each 12-byte window of the 57-byte text is tried, starts 0 to 45, so a fragment is found
    // even where a page boundary splits the text.
    for (std::size_t start = 0; start + 12 <= secret.size(); ++start)
        ASSERT_EQ(bytes.find(secret.substr(start, 12)), std::string::npos) << secret.substr(start, 12);
    EXPECT_EQ(bytes.find("\"deleted\":true"), std::string::npos);

    auto memos = load_collection<MemoPolicy>(store(), "memos");
    ASSERT_TRUE(memos);
    // Twenty short memos and the long one, less m0, which the tombstone replaced.
    EXPECT_EQ(memos->size(), 20u);

    std::string output =
        run_command("sqlite3 '" + store_file().string() +
                    "' 'PRAGMA integrity_check; SELECT COUNT(*) FROM sync_objects WHERE deleted = 1;'");
    EXPECT_EQ(output, "ok\n1\n");
}

}  // namespace
