// Conversations through the command table: the legacy merge and save rules,
// sync v2 offline, and the old conversations file.
#include "conversations_store/conversations.hpp"
#include "devices/collection_device.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_writer.hpp"
#include "sync_collection/services.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

namespace {

using Device = devices::Device<conversations_store::ConversationsPolicy>;

json::Value conversation(const std::string& id, std::int64_t updated_at, int messages, std::string title = "Chat")
{
    json::Value list = json::Value::array();
    for (int i = 0; i < messages; ++i)
        list.push_back({{"id", "m" + std::to_string(i)}, {"role", i % 2 ? "zintra" : "user"}, {"text", "t"}});
    return {{"id", id}, {"title", title}, {"createdAt", 1}, {"updatedAt", updated_at}, {"messages", list}};
}

std::vector<std::string> message_ids(const json::Value& chat)
{
    std::vector<std::string> ids;
    for (const auto& message : chat["messages"])
        ids.push_back(message["id"]);
    return ids;
}

void write_file(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

class ConversationsLegacy : public ::testing::Test {
protected:
    ConversationsLegacy() { device.ok("conversations_list"); }  // migration and import done

    fake_backend::FakeBackend server;
    std::string user = server.add_account("ada@example.com", "secret-password");
    Device device{server, user};
};

TEST_F(ConversationsLegacy, EqualStampsGoToTheCopyWithMoreMessages)
{
    EXPECT_EQ(device.ok("conversation_save", {{"conversation", conversation("same", 10, 2, "local")}})["status"],
              "synced");
    EXPECT_EQ(device.ok("conversation_save", {{"conversation", conversation("more", 10, 2, "local")}})["status"],
              "synced");
    server.put_object(user, "conversations", "same", conversation("same", 10, 2, "server"));
    server.put_object(user, "conversations", "more", conversation("more", 10, 3, "server"));
    server.put_object(user, "conversations", "remote-only", conversation("remote-only", 5, 1, "server"));

    auto listed = device.ok("conversations_list");
    ASSERT_EQ(listed.size(), 3u);
    std::map<std::string, std::string> titles;
    for (const auto& item : listed)
        titles[item["id"]] = item["title"];
    EXPECT_EQ(titles["same"], "local");
    EXPECT_EQ(titles["more"], "server");
    EXPECT_EQ(titles["remote-only"], "server");
    EXPECT_EQ(listed.back()["id"], "remote-only");
}

TEST_F(ConversationsLegacy, ASaveFromAnOlderCopyAddsOnlyTheMessagesTheNewerCopyLacks)
{
    EXPECT_EQ(device.ok("conversation_save", {{"conversation", conversation("c", 10, 2, "kept")}})["status"], "synced");
    server.clear_requests();
    EXPECT_EQ(device.ok("conversation_save", {{"conversation", conversation("c", 10, 1, "fewer")}})["status"],
              "synced");
    EXPECT_EQ(server.count("PUT", "/v1/workspace/conversations/c"), 0u) << "nothing new";
    EXPECT_EQ(device.ok("conversation_save", {{"conversation", conversation("c", 9, 3, "older")}})["status"], "synced");
    auto merged = server.object(user, "conversations", "c")->data;
    EXPECT_EQ(merged["title"], "kept");
    EXPECT_EQ(merged["messages"].size(), 3u);
    EXPECT_EQ(merged["updatedAt"], 11) << "stamped past both copies";

    // Another device took back the third message while this one added six.
    server.put_object(user, "conversations", "c", conversation("c", 20, 2, "server"));
    EXPECT_EQ(device.ok("conversation_save", {{"conversation", conversation("c", 15, 9, "mine")}})["status"], "synced");
    merged = server.object(user, "conversations", "c")->data;
    EXPECT_EQ(merged["title"], "server");
    ASSERT_EQ(merged["messages"].size(), 8u);
    for (const auto& message : merged["messages"])
        EXPECT_NE(message["id"], "m2");

    // An id is one path segment, whatever it holds.
    EXPECT_EQ(device.ok("conversation_save", {{"conversation", conversation("../a b", 30, 1)}})["status"], "synced");
    EXPECT_EQ(server.requests().back().target, "/v1/workspace/conversations/..%2Fa%20b");
    EXPECT_TRUE(server.object(user, "conversations", "../a b"));
}

TEST_F(ConversationsLegacy, AMessageRemovedInALaterSaveStaysRemovedHereAndOnTheServer)
{
    // A stopped turn: the question went out, then the page takes it back.
    EXPECT_EQ(device.ok("conversation_save", {{"conversation", conversation("c", 10, 3)}})["status"], "synced");
    ASSERT_EQ(server.object(user, "conversations", "c")->data["messages"].size(), 3u);
    EXPECT_EQ(device.ok("conversation_save", {{"conversation", conversation("c", 11, 2)}})["status"], "synced");
    EXPECT_EQ(server.object(user, "conversations", "c")->data["messages"].size(), 2u);
    auto listed = device.ok("conversations_list");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["messages"].size(), 2u);

    // Removed here while another device added one: the addition stays, the removal too.
    auto theirs = conversation("c", 12, 2);
    theirs["messages"].push_back({{"id", "elsewhere"}, {"role", "user"}, {"text", "t"}});
    server.put_object(user, "conversations", "c", theirs);
    EXPECT_EQ(device.ok("conversation_save", {{"conversation", conversation("c", 13, 1)}})["status"], "synced");
    auto merged = server.object(user, "conversations", "c")->data["messages"];
    ASSERT_EQ(merged.size(), 2u) << merged.dump();
    EXPECT_EQ(merged[0]["id"], "m0");
    EXPECT_EQ(merged[1]["id"], "elsewhere");
}

// Until `condition` holds or `limit` has passed: a chance given to a run that
// may, or by design may not, get that far.
bool within(std::chrono::milliseconds limit, const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A stopped reply: the question's save is still waiting for the server's answer
// when the stop saves the conversation without it. Wherever that answer comes
// back, before the second save starts, once it has listed the server's copy
// (which holds the question by then) or once it has ended, the question stays out.
TEST_F(ConversationsLegacy, AQuestionTakenBackWhileItsSaveIsStillOutStaysOut)
{
    using namespace std::chrono_literals;
    enum class Released { before_the_second_save, after_its_list, after_it_ends };
    for (auto released : {Released::before_the_second_save, Released::after_its_list, Released::after_it_ends}) {
        const std::string id = "stopped-" + std::to_string(static_cast<int>(released));
        const auto where = "released " + std::to_string(static_cast<int>(released));
        auto held = server.hold_answer_next("/v1/workspace/conversations/" + id);
        auto asked = std::async(std::launch::async, [&] {
            return device.ok("conversation_save", {{"conversation", conversation(id, 10, 3)}});
        });
        ASSERT_TRUE(held->wait_arrived(60s)) << where;
        const auto lists_before = server.count("GET", "/v1/workspace/conversations");
        if (released == Released::before_the_second_save)
            held->release();
        auto taken_back = std::async(std::launch::async, [&] {
            return device.ok("conversation_save", {{"conversation", conversation(id, 11, 2)}});
        });
        if (released == Released::after_its_list)
            (void)within(2s, [&] { return server.count("GET", "/v1/workspace/conversations") > lists_before; });
        if (released == Released::after_it_ends)
            (void)taken_back.wait_for(2s);
        held->release();
        // The first save answers from the queue of unsent writes once it has let go of
        // its turn, and the second, waiting for that turn, may queue its copy first: the
        // first then rightly answers that a write of the conversation still waits.
        const auto first_status = asked.get()["status"].get<std::string>();
        EXPECT_TRUE(first_status == "synced" || first_status == "savedLocally") << where << ": " << first_status;
        EXPECT_EQ(taken_back.get()["status"], "synced") << where;

        EXPECT_EQ(server.object(user, "conversations", id)->data["messages"].size(), 2u) << where;
        for (const auto& listed : device.ok("conversations_list"))
            if (listed["id"] == id)
                EXPECT_EQ(listed["messages"].size(), 2u) << where;
        EXPECT_EQ(server.object(user, "conversations", id)->data["messages"].size(), 2u) << where << ", after a list";
    }
}

// A message removed while the server could not be reached waits in the queue;
// meanwhile another device adds one. The list that sends the queued write
// keeps the other device's message and leaves the removed one out.
TEST_F(ConversationsLegacy, ARemovalThatWaitedToGoOutStaysOutWhenAnotherDeviceAddedMeanwhile)
{
    EXPECT_EQ(device.ok("conversation_save", {{"conversation", conversation("c", 10, 3)}})["status"], "synced");
    server.fail_next("/v1/workspace/conversations/c", 503);
    EXPECT_FALSE(device.invoke("conversation_save", {{"conversation", conversation("c", 11, 2)}})) << "the send failed";
    auto queued =
        sync_collection::queued_push_ids(device.store(), conversations_store::ConversationsPolicy::push_queue);
    ASSERT_TRUE(queued);
    ASSERT_EQ(*queued, std::vector<std::string>{"c"});
    auto theirs = conversation("c", 12, 3);
    theirs["messages"].push_back({{"id", "elsewhere"}, {"role", "user"}, {"text", "t"}});
    server.put_object(user, "conversations", "c", theirs);

    const auto listed = device.ok("conversations_list");
    ASSERT_EQ(listed.size(), 1u);
    const std::vector<std::string> expected{"m0", "m1", "elsewhere"};
    EXPECT_EQ(message_ids(listed[0]), expected);
    EXPECT_EQ(message_ids(server.object(user, "conversations", "c")->data), expected);
    EXPECT_EQ(message_ids(device.ok("conversations_list")[0]), expected) << "and at the next list";
}

TEST_F(ConversationsLegacy, ANewerCopySavedWhileAnOlderSaveAsksTheServerIsKept)
{
    // The older save has checked the stored copy and asks for the server's
    // list; meanwhile another window stores a newer copy that the server has
    // not taken yet (stored and queued). The older save must not write over it.
    bool stored_meanwhile = false;
    server.route("GET", "/v1/workspace/conversations", [&](const auto&, const auto&) {
        if (!stored_meanwhile) {
            stored_meanwhile = true;
            auto& other_window = device.store();
            EXPECT_TRUE(local_store::put_object_text(other_window, "conversations", "c",
                                                     conversation("c", 20, 2, "newer").dump()));
            EXPECT_TRUE(
                sync_collection::enqueue_push(other_window, conversations_store::ConversationsPolicy::push_queue, "c"));
        }
        return fake_backend::Reply{200, "[]"};
    });
    EXPECT_EQ(device.ok("conversation_save", {{"conversation", conversation("c", 10, 1, "older")}})["status"],
              "savedLocally");
    ASSERT_TRUE(stored_meanwhile);

    auto stored = local_store::get_object_text(device.store(), "conversations", "c");
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ(json::Value::parse(**stored)["title"], "newer");
    auto queued =
        sync_collection::queued_push_ids(device.store(), conversations_store::ConversationsPolicy::push_queue);
    ASSERT_TRUE(queued);
    EXPECT_EQ(*queued, std::vector<std::string>{"c"}) << "still to be sent";
}

TEST(ConversationsOffline, SyncV2ListsLocalCopiesNewestFirstAndKeepsWritesDirty)
{
    fake_backend::FakeBackend server;
    auto user = server.add_account("ada@example.com", "secret-password");
    Device device(server, user);
    device.sync_v2(true);
    server.drop_next("/v1/workspace", 100);
    EXPECT_EQ(device.ok("conversation_save", {{"conversation", conversation("a", 10, 1)}})["status"], "savedLocally");
    EXPECT_EQ(device.ok("conversation_save", {{"conversation", conversation("b", 20, 1)}})["status"], "savedLocally");
    EXPECT_EQ(device.ok("conversation_delete", {{"id", "never-stored"}}), nullptr);
    EXPECT_EQ(device.ids("conversations_list"), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(device.dirty("conversations").size(), 3u);
}

TEST(ConversationsFile, IsCopiedOnceAndADamagedOneIsLeftAloneWithOneWarning)
{
    Device device;
    const auto path = device.folder() / "conversations.json";
    write_file(path, R"({"conversations": [{"id": "x)");
    testing::internal::CaptureStderr();
    EXPECT_EQ(device.ok("conversations_list"), json::Value::array());
    EXPECT_EQ(device.ok("conversations_list"), json::Value::array());
    auto warnings = testing::internal::GetCapturedStderr();
    EXPECT_EQ(warnings.find("Warning: conversations.json was left as it is"), 0u) << warnings;
    EXPECT_EQ(warnings.find("Warning", 1), std::string::npos) << "reported once: " << warnings;
    std::ifstream kept(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), R"({"conversations": [{"id": "x)");

    auto file = json::Value{{"conversations", {conversation("old", 3, 2)}}, {"version", 1}};
    write_file(path, file.dump());
    EXPECT_EQ(device.ids("conversations_list"), std::vector<std::string>{"old"});
    (void)device.invoke("conversation_delete", {{"id", "old"}});  // signed out: stored, the send fails
    EXPECT_EQ(device.ids("conversations_list"), std::vector<std::string>{}) << "the file is copied once only";
    EXPECT_TRUE(std::filesystem::exists(path));
}

// Two devices each add a message to one conversation; the second device's
// copy lacks the first one's message unless it listed in between (the control).

// The messages of conversation "c", as both devices list it and on the server.
void expect_messages_everywhere(devices::TwoDevices<conversations_store::ConversationsPolicy>& two,
                                const std::vector<std::string>& ids, const std::string& where)
{
    for (auto* device : {&two.laptop, &two.desktop}) {
        auto listed = device->ok("conversations_list");
        ASSERT_EQ(listed.size(), 1u) << where;
        EXPECT_EQ(message_ids(listed[0]), ids) << where;
    }
    auto on_server = two.server.object(two.user, "conversations", "c");
    ASSERT_TRUE(on_server) << where;
    EXPECT_EQ(message_ids(on_server->data), ids) << where;
}

TEST(ConversationsTwoDevices, MessagesAddedOnTwoDevicesAreAllKeptInEitherSyncMode)
{
    auto with_message = [](json::Value chat, const std::string& id) {
        chat["messages"].push_back({{"id", id}, {"role", "user"}, {"text", id}});
        return chat;
    };
    for (bool v2 : {false, true}) {
        for (bool desktop_behind : {true, false}) {
            devices::TwoDevices<conversations_store::ConversationsPolicy> two;
            two.laptop.sync_v2(v2);
            two.desktop.sync_v2(v2);
            two.laptop.ok("conversations_list");
            EXPECT_EQ(two.laptop.ok("conversation_save", {{"conversation", conversation("c", 10, 1)}})["status"],
                      "synced");
            two.desktop.ok("conversations_list");

            auto laptop_copy = with_message(conversation("c", 20, 1), "laptop");
            EXPECT_EQ(two.laptop.ok("conversation_save", {{"conversation", laptop_copy}})["status"], "synced");
            auto desktop_copy = conversation("c", 30, 1);
            if (!desktop_behind) {
                two.desktop.ok("conversations_list");
                desktop_copy = with_message(desktop_copy, "laptop");
            }
            desktop_copy = with_message(desktop_copy, "desktop");
            EXPECT_EQ(two.desktop.ok("conversation_save", {{"conversation", desktop_copy}})["status"], "synced");
            for (auto* device : {&two.laptop, &two.desktop, &two.laptop})
                device->ok("conversations_list");

            const auto where = std::string(v2 ? "sync v2" : "legacy") + (desktop_behind ? ", behind" : ", control");
            expect_messages_everywhere(two, {"m0", "laptop", "desktop"}, where);
        }
    }
}

// The laptop takes back a message both devices had; the desktop, which has
// only listed the conversation, then adds one to its copy from before (the
// control: it listed again first). The message taken back stays out
// everywhere, in either mode.
TEST(ConversationsTwoDevices, AMessageRemovedOnOneDeviceStaysRemovedWhenTheOtherSavesFromAnOlderCopy)
{
    for (bool v2 : {false, true}) {
        for (bool desktop_behind : {true, false}) {
            devices::TwoDevices<conversations_store::ConversationsPolicy> two;
            two.laptop.sync_v2(v2);
            two.desktop.sync_v2(v2);
            two.laptop.ok("conversations_list");
            EXPECT_EQ(two.laptop.ok("conversation_save", {{"conversation", conversation("c", 10, 2)}})["status"],
                      "synced");
            two.desktop.ok("conversations_list");

            EXPECT_EQ(two.laptop.ok("conversation_save", {{"conversation", conversation("c", 20, 1)}})["status"],
                      "synced");
            auto desktop_copy = conversation("c", 30, 2);
            if (!desktop_behind) {
                two.desktop.ok("conversations_list");
                desktop_copy = conversation("c", 30, 1);
            }
            desktop_copy["messages"].push_back({{"id", "desktop"}, {"role", "user"}, {"text", "desktop"}});
            EXPECT_EQ(two.desktop.ok("conversation_save", {{"conversation", desktop_copy}})["status"], "synced");
            for (auto* device : {&two.laptop, &two.desktop, &two.laptop})
                device->ok("conversations_list");

            const auto where = std::string(v2 ? "sync v2" : "legacy") + (desktop_behind ? ", behind" : ", control");
            expect_messages_everywhere(two, {"m0", "desktop"}, where);
        }
    }
}

}  // namespace
