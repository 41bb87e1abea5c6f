// A page that keeps its last list offers that list's version, and is told
// "unchanged" only while nothing the list is built from has moved: the
// collection's rows (whoever writes them), the user, the mode. Every other
// change gets the whole list again.
#include "backend_auth/session.hpp"
#include "categories_store/categories.hpp"
#include "devices/collection_device.hpp"
#include "devices/sign_in.hpp"
#include "local_store/database.hpp"
#include "sqlite/connection.hpp"
#include "sync_collection/list_version.hpp"
#include "tasks_store/tasks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Device = devices::Device<tasks_store::TasksPolicy, categories_store::CategoriesPolicy>;

json::Value task(const std::string& id, const std::string& title, std::int64_t updated_at)
{
    return {{"id", id}, {"title", title}, {"createdAt", 1}, {"updatedAt", updated_at}};
}

// The list as a page that keeps its last answer asks for it.
json::Value versioned_list(Device& device, const std::string& since, const std::string& list = "tasks_list")
{
    auto text = device.invoke_text(list, {{sync_collection::unchanged_since_key, since}});
    EXPECT_TRUE(text) << text.error();
    return text ? json::Value::parse(*text) : json::Value();
}

json::Value category(const std::string& id)
{
    return {{"id", id}, {"name", "Home"}, {"color", "sky"}, {"icon", "tag"}, {"createdAt", 1}, {"updatedAt", 2}};
}

// Signed out, a save stores the record and answers that it could not be sent.
void store(Device& device, const std::string& command, const json::Value& args) { (void)device.invoke(command, args); }

void save_two_tasks(Device& device)
{
    store(device, "task_save", {{"task", task("a", "first", 100)}});
    store(device, "task_save", {{"task", task("b", "second", 200)}});
    ASSERT_EQ(device.ids("tasks_list"), (std::vector<std::string>{"b", "a"}));
}

// Writes the store's file on a connection of its own, as another process would.
void write_elsewhere(Device& device, const std::string& sql)
{
    auto connection = sqlite::Connection::open(local_store::local_store_path(device.context(), std::nullopt));
    ASSERT_TRUE(connection) << connection.error();
    ASSERT_TRUE(connection->execute(sql));
}

struct ChangeCase {
    const char* name;
    std::function<void(Device&, fake_backend::FakeBackend&)> change;
    bool unchanged;
};

TEST(ListVersion, AListIsUnchangedOnlyWhileNothingItIsBuiltFromHasMoved)
{
    const ChangeCase cases[] = {
        {"nothing", [](Device&, auto&) {}, true},
        {"another collection written",
         [](Device& d, auto&) {
             store(d, "category_save", {{"category", category("home")}});
         },
         true},
        {"a task saved",
         [](Device& d, auto&) {
             store(d, "task_save", {{"task", task("c", "third", 300)}});
         },
         false},
        {"a task saved again as it was",
         [](Device& d, auto&) {
             store(d, "task_save", {{"task", task("a", "first", 100)}});
         },
         false},
        {"a task deleted",
         [](Device& d, auto&) {
             store(d, "task_delete", {{"id", "a"}});
         },
         false},
        {"a row written by another process",
         [](Device& d, auto&) {
             write_elsewhere(d, "UPDATE sync_objects SET updated_at = updated_at + 1 WHERE object_id = 'b'");
         },
         false},
        {"a row removed by another process",
         [](Device& d, auto&) { write_elsewhere(d, "DELETE FROM sync_objects WHERE object_id = 'b'"); }, false},
        {"the mode switched to sync v2", [](Device& d, auto&) { d.sync_v2(true); }, false},
        {"a sign-in since",
         [](Device& d, fake_backend::FakeBackend& server) {
             devices::sign_in_as(d.backend(), server, server.add_account("ada@example.com", "secret-password"));
         },
         false},
        {"a sign-in and a sign-out since",
         [](Device& d, fake_backend::FakeBackend& server) {
             devices::sign_in_as(d.backend(), server, server.add_account("ada@example.com", "secret-password"));
             ASSERT_TRUE(backend_auth::clear_backend_session(d.backend()));
         },
         false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        fake_backend::FakeBackend server;
        Device device;
        save_two_tasks(device);
        const json::Value first = versioned_list(device, "");
        const std::string version = first.at("version").get<std::string>();
        ASSERT_FALSE(version.empty());
        EXPECT_EQ(first.at("records"), device.ok("tasks_list"));

        each.change(device, server);
        const json::Value second = versioned_list(device, version);
        if (each.unchanged) {
            EXPECT_EQ(second, json::Value({{"version", version}, {"unchanged", true}}));
        } else {
            // Signed in, the answer is the records alone.
            EXPECT_FALSE(second.is_object() && second.contains("unchanged"));
            if (second.is_object())
                EXPECT_NE(second.at("version"), version);
            EXPECT_EQ(second.is_array() ? second : second.at("records"), device.ok("tasks_list"));
        }
    }
}

TEST(ListVersion, AVersionThatIsNotThisListsOwnIsNeverUnchanged)
{
    Device device;
    save_two_tasks(device);
    const std::string tasks = versioned_list(device, "").at("version").get<std::string>();
    const std::string categories = versioned_list(device, "", "categories_list").at("version").get<std::string>();
    std::string from_another_run = tasks;
    from_another_run[0] = from_another_run[0] == '0' ? '1' : '0';
    for (const std::string& offered : {categories, from_another_run, std::string("garbage"), std::string()}) {
        SCOPED_TRACE(offered);
        const json::Value answer = versioned_list(device, offered);
        EXPECT_FALSE(answer.contains("unchanged"));
        EXPECT_EQ(answer.at("version"), tasks);
        EXPECT_EQ(answer.at("records"), device.ok("tasks_list"));
    }
}

// A signed-in list exchanges with the server, which the store does not count:
// it answers the records alone, with no version, so the page never keeps it.
TEST(ListVersion, ASignedInListGetsNoVersionInEitherMode)
{
    for (bool v2 : {false, true}) {
        SCOPED_TRACE(v2 ? "sync v2" : "legacy");
        fake_backend::FakeBackend server;
        fake_sockets::serve_sync_v2_writes_with_object(server);
        const std::string user = server.add_account("ada@example.com", "secret-password");
        Device device(server, user);
        device.sync_v2(v2);
        save_two_tasks(device);
        server.put_object(user, "tasks", "theirs", task("theirs", "from the other device", 300));
        const json::Value first = versioned_list(device, "");
        EXPECT_EQ(device.ids("tasks_list"), (std::vector<std::string>{"theirs", "b", "a"}));
        EXPECT_EQ(first, device.ok("tasks_list"));
    }
}

TEST(ListVersion, AListAskedWithoutAVersionAnswersTheRecordsAlone)
{
    Device device;
    save_two_tasks(device);
    auto text = device.invoke_text("tasks_list");
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(json::Value::parse(*text), versioned_list(device, "").at("records"));
    EXPECT_TRUE(text->starts_with("["));
}

}  // namespace
