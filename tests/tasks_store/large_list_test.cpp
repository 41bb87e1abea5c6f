// A task list longer than any other reply of the server: the legacy list reads
// the collection whole, as long as it is.
#include "devices/collection_device.hpp"
#include "tasks_store/tasks.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <string>

namespace {

TEST(LargeTaskList, ACollectionListedInMoreThanSixteenMebibytesIsReadWhole)
{
    tasks_store::clear_remote_tasks_cache();
    fake_backend::FakeBackend server;
    const auto user = server.add_account("ada@example.com", "secret-password");
    const std::string description(1024 * 1024, 'x');
    constexpr int count = 20;  // 20 MiB of descriptions, past the bound of the server's other replies
    for (int index = 0; index < count; ++index) {
        const auto id = fmt::format("t{}", index);
        server.put_object(user, "tasks", id,
                          {{"id", id},
                           {"title", "a long one"},
                           {"description", description},
                           {"createdAt", 1},
                           {"updatedAt", 100 + index}});
    }
    devices::TemporaryHome device(server, user);
    auto listed = tasks_store::Tasks::list({device.store(), device.session()});
    ASSERT_TRUE(listed) << listed.error();
    EXPECT_EQ(listed->size(), static_cast<std::size_t>(count));
}

}  // namespace
