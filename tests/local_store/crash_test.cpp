#include "local_store/collection_loader.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/vault.hpp"
#include "store_fixture.hpp"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using namespace local_store;
using store_test::Memo;
using store_test::MemoPolicy;
using store_test::StoreTest;

std::string text_for(const std::string& id, bool large)
{
    std::string text = "content of " + id;
    if (large)
        text.append(1'600'000, 'L');
    return text;
}

class CrashTest : public StoreTest {
protected:
    // Saves records forever; every fourth one is large enough to be chunked,
    // and every record is saved twice so that rewrites are interrupted too.
    [[noreturn]] void write_forever()
    {
        for (int i = 0;; ++i) {
            std::string id = "m" + std::to_string(i / 2);
            bool large = (i / 2) % 4 == 3;
            Memo memo{id, text_for(id, large), i};
            if (!put_object<MemoPolicy>(store(), "memos", id, memo))
                _exit(1);
        }
    }

    void wait_for_objects(std::int64_t wanted)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (count("SELECT COUNT(*) FROM sync_objects") < wanted) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the writer made no progress";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

TEST_F(CrashTest, KilledWriterLeavesOnlyWholeObjectsWithTheirOutboxRows)
{
    ASSERT_TRUE(load_local_vault_key(store()));  // the child inherits the key entry
    (void)connection();
    for (std::int64_t wanted : {12, 30}) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            write_forever();
        wait_for_objects(wanted + count("SELECT COUNT(*) FROM sync_objects"));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";

        EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects o LEFT JOIN sync_outbox b USING (collection, object_id) "
                        "WHERE b.operation_id IS NOT o.operation_id"),
                  0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM sync_outbox b LEFT JOIN sync_objects o USING (collection, object_id) "
                        "WHERE o.object_id IS NULL"),
                  0);
        // Every manifest has exactly its chunks.
        EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects m WHERE json_extract(m.chunk_metadata, '$.total') "
                        "IS NOT (SELECT COUNT(*) FROM sync_objects c "
                        "WHERE json_extract(c.chunk_metadata, '$.parentObjectId') = m.object_id) "
                        "AND json_extract(m.chunk_metadata, '$.parentObjectId') IS NULL "
                        "AND m.chunk_metadata IS NOT NULL"),
                  0);

        std::vector<Memo> memos;
        auto unreadable = scan_collection(store(), "memos", [&memos](std::string_view text) {
            auto memo = MemoPolicy::parse(text);
            if (memo)
                memos.push_back(*memo);
            return memo.has_value();
        });
        ASSERT_TRUE(unreadable) << unreadable.error();
        EXPECT_EQ(*unreadable, 0u);
        EXPECT_EQ(static_cast<std::int64_t>(memos.size()),
                  count("SELECT COUNT(*) FROM sync_objects WHERE json_extract(chunk_metadata, '$.parentObjectId') "
                        "IS NULL"));
        for (const auto& memo : memos) {
            bool large = std::stoi(memo.id.substr(1)) % 4 == 3;
            EXPECT_EQ(memo.text, text_for(memo.id, large)) << memo.id;
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
}

}  // namespace
