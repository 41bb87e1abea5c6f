#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/task.hpp"
#include "sync_collection/commands.hpp"
#include "json/write.hpp"

namespace {

// The list as one thread writes it, record after record.
std::string written_one_by_one(const std::vector<records::Task>& tasks)
{
    std::string text = "[";
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (i > 0)
            text += ',';
        text += json::write_text(tasks[i]);
    }
    return text + "]";
}

// Records of very different lengths, so that the runs written side by side differ in size too.
std::vector<records::Task> tasks(std::size_t count)
{
    std::vector<records::Task> listed(count);
    for (std::size_t i = 0; i < count; ++i) {
        listed[i].id = "task-" + std::to_string(i);
        listed[i].title = std::string(i * 37 % 500, 'a') + "\"quoted\" \\ \n é " + std::to_string(i);
    }
    return listed;
}

TEST(ListTextTest, ListsOfEverySizeAreWrittenAsOneThreadWritesThem)
{
    for (std::size_t count :
         {std::size_t{0}, std::size_t{1}, sync_collection::parallel_reply_records - 1,
          sync_collection::parallel_reply_records, sync_collection::parallel_reply_records * 2 + 17}) {
        const auto listed = tasks(count);
        auto reply = sync_collection::list_reply(listed);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->text, written_one_by_one(listed)) << count << " records";
    }
}

}  // namespace
