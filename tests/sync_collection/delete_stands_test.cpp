// A delete that has not reached the server yet stands against a save of the
// record stamped no later than it, in either sync mode and for both presets:
// such a save comes from a copy read before the delete (an editor still open,
// a write sent late), and storing it would bring the record back on every
// device. A save stamped after the delete brings the record back.
#include "categories_store/categories.hpp"
#include "devices/collection_device.hpp"
#include "fake_sockets/sync_v2_acks.hpp"
#include "local_store/object_rows.hpp"
#include "tasks_store/tasks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Device = devices::Device<tasks_store::TasksPolicy, categories_store::CategoriesPolicy>;

struct CollectionCase {
    std::string collection;
    std::string singular;
    std::function<json::Value(std::int64_t updated_at)> record;
};

const std::vector<CollectionCase> collection_cases{
    {"tasks", "task",
     [](std::int64_t updated_at) {
         return json::Value{{"id", "kept"}, {"title", "Water the plants"}, {"createdAt", 1}, {"updatedAt", updated_at}};
     }},
    {"categories", "category",
     [](std::int64_t updated_at) {
         return json::Value{{"id", "kept"},  {"name", "Garden"}, {"color", "sky"},
                            {"icon", "tag"}, {"createdAt", 1},   {"updatedAt", updated_at}};
     }},
};

struct StampCase {
    std::int64_t past_delete;  // the save's stamp minus the delete's
    bool back;  // whether the record is listed again, here and on the server
};

const std::vector<StampCase> stamp_cases{{-1, false}, {0, false}, {1, true}};

bool listed(Device& device, const CollectionCase& each)
{
    auto ids = device.ids(each.collection + "_list");
    return std::ranges::find(ids, "kept") != ids.end();
}

TEST(DeleteStands, ASaveNoNewerThanAnUnsentDeleteLeavesTheRecordDeletedInBothModes)
{
    for (const bool v2 : {false, true}) {
        for (const auto& each : collection_cases) {
            for (const auto& stamp : stamp_cases) {
                SCOPED_TRACE(testing::Message() << (v2 ? "sync v2 " : "legacy ") << each.collection << ", saved "
                                                << stamp.past_delete << " ms past the delete");
                fake_backend::FakeBackend server;
                fake_sockets::serve_sync_v2_writes_with_object(server);
                const auto user = server.add_account("ada@example.com", "secret-password");
                Device device(server, user);
                device.sync_v2(v2);
                const auto save = each.singular + "_save";
                device.ok(save, {{each.singular, each.record(100)}});
                ASSERT_TRUE(listed(device, each));

                // The delete does not reach the server: it waits here.
                server.fail_next("/v1/workspace/" + each.collection + "/kept", 503, 1, "down");
                (void)device.invoke(each.singular + "_delete", {{"id", "kept"}});
                auto deleted_at = local_store::read_tombstone_updated_at(device.store(), each.collection, "kept");
                ASSERT_TRUE(deleted_at && *deleted_at);

                (void)device.invoke(save, {{each.singular, each.record(**deleted_at + stamp.past_delete)}});
                EXPECT_EQ(listed(device, each), stamp.back);
                auto on_server = server.object(user, each.collection, "kept");
                ASSERT_TRUE(on_server);
                EXPECT_EQ(!on_server->deleted, stamp.back);
            }
        }
    }
}

}  // namespace
