// One note edited on two devices at once: the server's version keeps the id
// and the loser's text lives on as a conflict copy on both devices.
#include "fake_sockets/sync_v2_acks.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/random.hpp"
#include "notes_device.hpp"
#include "notes_store/notes.hpp"
#include "notes_store/records.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

namespace {

using notes_test::note;
using notes_test::NotesDevice;

const json::Value changed_event = json::Value::parse(R"({"collection":"notes","op":"upsert"})");
constexpr const char* workspace_changed = "zintra://workspace-changed";

// Sync v2 writes of notes answered as the production backend answers them:
// stale, with its copy, when it holds a later edit; deleted when the note is
// gone; else stored and echoed with its sequence. A write made from a base
// that is not the held copy's `updatedAt` is refused 409 with that copy, as a
// server that checks `x-base-updated-at` answers.
void serve_note_writes(fake_backend::FakeBackend& server, std::function<void()> before_answer = {})
{
    server.route(
        "PUT", "/v1/workspace/notes/",
        [&server, before_answer](const fake_backend::RecordedRequest& request, const std::optional<std::string>& user) {
            if (before_answer)
                before_answer();
            if (!user)
                return fake_backend::Reply{401, R"({"error":{"message":"Unauthorized"}})"};
            auto id = fake_sockets::percent_decode(request.path.substr(std::string("/v1/workspace/notes/").size()));
            auto sent = json::Value::parse(request.body);
            if (auto held = server.object(*user, "notes", id)) {
                if (held->deleted)
                    return fake_backend::Reply{200, json::Value{{"seq", held->seq}, {"deleted", true}}.dump()};
                auto base = request.header("x-base-updated-at");
                if (base && std::to_string(held->data["updatedAt"].get<std::int64_t>()) != *base)
                    return fake_backend::Reply{
                        409, json::Value{{"error", {{"message", "changed"}, {"details", held->data}}}}.dump()};
                if (held->data["updatedAt"].get<std::int64_t>() > sent["updatedAt"].get<std::int64_t>())
                    return fake_backend::Reply{
                        200, json::Value{{"seq", held->seq}, {"stale", true}, {"object", held->data}}.dump()};
            }
            auto seq = server.put_object(*user, "notes", id, sent);
            return fake_backend::Reply{200, json::Value{{"seq", seq}, {"object", sent}}.dump()};
        });
}

class TwoDevices : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam())
            serve_note_writes(server_);
        laptop_.sync_v2(GetParam());
        desktop_.sync_v2(GetParam());
    }

    // Saves on the laptop, then a concurrent edit made earlier on the desktop.
    json::Value conflict(std::int64_t laptop_stamp, const std::string& desktop_body)
    {
        EXPECT_EQ(laptop_.save(note("n", "laptop " + desktop_body, laptop_stamp))["status"], "synced");
        return desktop_.save(note("n", desktop_body, laptop_stamp - 50));
    }

    fake_backend::FakeBackend server_;
    std::string user_ = server_.add_account("ada@example.com", "secret-password");
    NotesDevice laptop_{server_, user_};
    NotesDevice desktop_{server_, user_};
};

TEST_P(TwoDevices, TheLosersTextSurvivesAsAConflictCopyOnBothDevices)
{
    EXPECT_EQ(laptop_.save(note("n", "shared start", 100)), json::Value::parse(R"({"status":"synced"})"));
    EXPECT_EQ(desktop_.listed("n")["body"], "shared start");

    auto answer = conflict(200, "desktop edit");
    ASSERT_EQ(answer["status"], "conflict") << answer;
    const auto copy_id = answer["conflictCopyId"].get<std::string>();
    EXPECT_EQ(desktop_.events().payloads(workspace_changed), std::vector<json::Value>{changed_event});
    EXPECT_EQ(desktop_.listed("n")["body"], "laptop desktop edit") << "the server's version keeps the id";
    auto copy = desktop_.listed(copy_id);
    EXPECT_EQ(copy["body"], "desktop edit");
    EXPECT_EQ(copy["tags"], json::Value::parse(R"(["conflict","conflict-of:n"])"));
    EXPECT_TRUE(desktop_.dirty().empty());

    EXPECT_EQ(laptop_.listed(copy_id)["body"], "desktop edit") << "the copy reached the other device";
    EXPECT_EQ(laptop_.listed("n")["body"], "laptop desktop edit");
    EXPECT_TRUE(laptop_.events().payloads(workspace_changed).empty());
}

TEST_P(TwoDevices, ASecondConflictKeepsWhatTheUserTypedIntoTheFirstCopy)
{
    EXPECT_EQ(laptop_.save(note("n", "start", 100))["status"], "synced");
    desktop_.list();
    const auto first = conflict(200, "first")["conflictCopyId"].get<std::string>();

    // Untouched, the copy is refreshed in place by the next conflict.
    EXPECT_EQ(conflict(300, "second")["conflictCopyId"], first);
    EXPECT_EQ(desktop_.listed(first)["body"], "second");

    // Typed into, it is left alone and the next conflict gets a copy of its own.
    auto edited = desktop_.listed(first);
    edited["body"] = "my notes on the conflict";
    edited["updatedAt"] = edited["updatedAt"].get<std::int64_t>() + 1;
    EXPECT_EQ(desktop_.save(edited)["status"], "synced");
    const auto second = conflict(edited["updatedAt"].get<std::int64_t>() + 1000, "third")["conflictCopyId"];
    EXPECT_NE(second, first);
    EXPECT_EQ(desktop_.listed(first)["body"], "my notes on the conflict");
    EXPECT_EQ(desktop_.listed(second.get<std::string>())["body"], "third");
    EXPECT_EQ(laptop_.listed(first)["body"], "my notes on the conflict");
}

INSTANTIATE_TEST_SUITE_P(LegacyAndSyncV2, TwoDevices, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SyncV2" : "Legacy"; });

TEST(SyncV2Notes, ANoteDeletedOnTheServerKeepsTheLocalEditAsACopy)
{
    fake_backend::FakeBackend server;
    serve_note_writes(server);
    auto user = server.add_account("ada@example.com", "secret-password");
    NotesDevice laptop(server, user);
    NotesDevice desktop(server, user);
    laptop.sync_v2(true);
    desktop.sync_v2(true);
    EXPECT_EQ(laptop.save(note("n", "start", 100))["status"], "synced");
    desktop.list();
    EXPECT_EQ(laptop.ok("note_delete", {{"id", "n"}}), nullptr);
    EXPECT_EQ(server.object(user, "notes", "n")->deleted, true);

    auto answer = desktop.save(note("n", "kept", 200));
    ASSERT_EQ(answer["status"], "conflict") << answer;
    EXPECT_EQ(desktop.listed("n"), nullptr);
    EXPECT_EQ(desktop.listed(answer["conflictCopyId"])["body"], "kept");
    EXPECT_EQ(laptop.listed(answer["conflictCopyId"])["body"], "kept");
}

// The desktop's write is answered stale, and a later save of the desktop's
// lands while that answer is on its way (the control: no such save): the
// laptop's text stays, on both devices and the server.
TEST(SyncV2Notes, AStaleAnswerToAnOverTakenSaveKeepsTheServersTextAsACopy)
{
    for (bool saved_meanwhile : {true, false}) {
        fake_backend::FakeBackend server;
        auto user = server.add_account("ada@example.com", "secret-password");
        NotesDevice laptop(server, user);
        NotesDevice desktop(server, user);
        bool armed = false;
        serve_note_writes(server, [&] {
            if (!std::exchange(armed, false))
                return;
            auto later = json::write_text(*json::read_value<records::Note>(note("n", "desktop later", 400)));
            EXPECT_TRUE(
                local_store::put_object_text(desktop.store(), "notes", "n", later, local_store::PushQueue::mark_dirty));
        });
        laptop.sync_v2(true);
        desktop.sync_v2(true);
        EXPECT_EQ(laptop.save(note("n", "start", 100))["status"], "synced");
        desktop.list();
        EXPECT_EQ(laptop.save(note("n", "laptop text", 300))["status"], "synced");
        armed = saved_meanwhile;
        desktop.save(note("n", "desktop first", 200));
        for (auto* device : {&desktop, &laptop, &desktop})
            device->list();

        auto bodies = [](const json::Value& listed) {
            std::vector<std::string> found;
            for (const auto& record : listed)
                found.push_back(record["body"]);
            std::ranges::sort(found);
            return found;
        };
        for (auto* device : {&desktop, &laptop}) {
            auto found = bodies(device->list());
            EXPECT_TRUE(std::ranges::binary_search(found, "laptop text")) << saved_meanwhile;
            if (saved_meanwhile)
                EXPECT_TRUE(std::ranges::binary_search(found, "desktop later"));
        }
    }
}

// Both devices edit one note from the same copy, the desktop's with the later
// stamp (the control: the desktop listed the laptop's edit first). The write
// names its base, the server refuses it, and the laptop's text keeps the id
// while the desktop's lives on as a conflict copy, on both devices.
TEST(SyncV2Notes, TwoEditsFromOneBaseKeepTheOthersTextAsAConflictCopy)
{
    for (bool same_base : {true, false}) {
        fake_backend::FakeBackend server;
        serve_note_writes(server);
        auto user = server.add_account("ada@example.com", "secret-password");
        NotesDevice laptop(server, user);
        NotesDevice desktop(server, user);
        laptop.sync_v2(true);
        desktop.sync_v2(true);
        EXPECT_EQ(laptop.save(note("n", "start", 100))["status"], "synced");
        desktop.list();
        EXPECT_EQ(laptop.save(note("n", "laptop text", 200))["status"], "synced");
        if (!same_base)
            desktop.list();

        auto answer = desktop.save(note("n", "desktop text", 300));
        for (auto* device : {&laptop, &desktop})
            device->list();
        if (!same_base) {
            EXPECT_EQ(answer["status"], "synced") << answer;
            EXPECT_EQ(laptop.listed("n")["body"], "desktop text");
            EXPECT_EQ(laptop.ids().size(), 1u);
            continue;
        }
        ASSERT_EQ(answer["status"], "conflict") << answer;
        const auto copy_id = answer["conflictCopyId"].get<std::string>();
        for (auto* device : {&laptop, &desktop}) {
            EXPECT_EQ(device->listed("n")["body"], "laptop text");
            EXPECT_EQ(device->listed(copy_id)["body"], "desktop text");
        }
        EXPECT_TRUE(desktop.dirty().empty());
        auto held = server.object(user, "notes", "n");
        ASSERT_TRUE(held);
        EXPECT_EQ(held->data["body"], "laptop text");
    }
}

TEST(SyncV2Notes, ALiveSessionKeepsTheLocalVersionStampedPastTheServers)
{
    fake_backend::FakeBackend server;
    serve_note_writes(server);
    auto user = server.add_account("ada@example.com", "secret-password");
    NotesDevice laptop(server, user);
    NotesDevice desktop(server, user);
    laptop.sync_v2(true);
    desktop.sync_v2(true);
    EXPECT_EQ(laptop.save(note("n", "laptop", std::numeric_limits<std::int64_t>::max()))["status"], "synced");

    auto saved = notes_store::note_save(desktop.services([](std::string_view id) { return id == "n"; }),
                                        json::read_value<records::Note>(note("n", "live", 5)).value());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, records::NoteSaveStatus::savedLocally);
    EXPECT_EQ(desktop.dirty(), std::vector<std::string>{"n"});
    auto& local = desktop.services().store;
    auto kept = local_store::get_object<notes_store::NotePolicy>(local, "notes", "n");
    ASSERT_TRUE(kept && *kept);
    EXPECT_EQ((*kept)->body, "live");
    EXPECT_EQ((*kept)->updatedAt, std::numeric_limits<std::int64_t>::max()) << "the +1 saturates";
}

TEST(LegacyNotes, TheMergeSettlesDeletesAndEndedShares)
{
    fake_backend::FakeBackend server;
    auto user = server.add_account("ada@example.com", "secret-password");
    NotesDevice device(server, user);
    EXPECT_EQ(device.save(note("gone", "x", 10))["status"], "synced");
    EXPECT_EQ(device.save(note("back", "x", 10))["status"], "synced");
    // A note shared with this user that the server no longer lists: the share has ended.
    auto shared = json::read_value<records::Note>(note("shared", "y", 10)).value();
    shared.share = json::Value{{"role", "viewer"}};
    ASSERT_TRUE(local_store::put_object<notes_store::NotePolicy>(device.store(), "notes", "shared", shared));

    server.fail_next("/v1/workspace/notes/", 503, 2);
    EXPECT_FALSE(device.invoke("note_delete", {{"id", "gone"}}));
    EXPECT_FALSE(device.invoke("note_delete", {{"id", "back"}}));
    server.put_object(user, "notes", "back",
                      note("back", "edited after the delete", local_store::now_epoch_ms() + 1000));
    server.clear_requests();
    EXPECT_EQ(device.ids(), std::vector<std::string>{"back"});
    EXPECT_EQ(server.count("DELETE", "/v1/workspace/notes/gone"), 1u);
    EXPECT_EQ(server.count("DELETE", "/v1/workspace/notes/back"), 0u);
    EXPECT_EQ(server.count("PUT", "/v1/workspace/notes/shared"), 0u);
    EXPECT_EQ(device.listed("back")["body"], "edited after the delete");
    EXPECT_FALSE(server.object(user, "notes", "shared"));
}

// A server answering 404 holds no such note, which is what the delete asked for.
TEST(LegacyNotes, ADeleteTheServerAnswers404IsDoneAndNothingIsQueued)
{
    fake_backend::FakeBackend server;
    auto user = server.add_account("ada@example.com", "secret-password");
    NotesDevice laptop(server, user);
    NotesDevice desktop(server, user);
    EXPECT_EQ(laptop.save(note("elsewhere", "x", 10))["status"], "synced");
    auto blank = note("blank", "", 10);
    blank["title"] = "";
    EXPECT_EQ(laptop.save(blank)["status"], "savedLocally") << "kept here until it holds text";
    EXPECT_EQ(desktop.ok("note_delete", {{"id", "elsewhere"}}), nullptr);

    const std::vector<std::string> ids{"blank", "elsewhere", "never-stored"};
    server.clear_requests();
    for (const auto& id : ids) {
        EXPECT_EQ(laptop.ok("note_delete", {{"id", id}}), nullptr) << id;
        EXPECT_EQ(server.count("DELETE", "/v1/workspace/notes/" + id), 1u) << id;
    }
    EXPECT_EQ(laptop.objects("notes_pending_delete"), 0);
    server.clear_requests();
    EXPECT_EQ(laptop.ids(), std::vector<std::string>{});
    for (const auto& id : ids)
        EXPECT_EQ(server.count("DELETE", "/v1/workspace/notes/" + id), 0u) << "nothing is sent again: " << id;
}

TEST(LegacyNotes, ANoteTheProgramCannotReadNeitherStopsTheListNorEndsAShare)
{
    fake_backend::FakeBackend server;
    auto user = server.add_account("ada@example.com", "secret-password");
    NotesDevice device(server, user);
    EXPECT_EQ(device.save(note("mine", "x", 10))["status"], "synced");
    auto shared = json::read_value<records::Note>(note("shared", "y", 10)).value();
    shared.share = json::Value{{"role", "viewer"}};
    ASSERT_TRUE(local_store::put_object<notes_store::NotePolicy>(device.store(), "notes", "shared", shared));
    server.put_object(user, "notes", "other", note("other", "from another device", 20));
    // The shared note as a later version wrote it, in a shape this one cannot read.
    auto unreadable = note("shared", "y", 30);
    unreadable["body"] = 5;
    server.put_object(user, "notes", "shared", unreadable);

    auto ids = device.ids();
    std::ranges::sort(ids);
    EXPECT_EQ(ids, (std::vector<std::string>{"mine", "other", "shared"}));
}

// A store that synced notes before the current one-time upload (its marker
// is new): the save's upload asks for the server's list, and the page's next
// save is stored while that answer is on its way. The first save's write then
// meets the desktop's edit: its text becomes a conflict copy, and the server's
// copy may replace the first save's row only, never the second save (the
// control: no second save, and the server's copy takes the id).
TEST(LegacyNotes, ASaveStoredWhileTheFirstUploadIsOutIsNeverReplacedByTheServersCopy)
{
    for (bool saved_meanwhile : {true, false}) {
        fake_backend::FakeBackend server;
        auto user = server.add_account("ada@example.com", "secret-password");
        NotesDevice laptop(server, user);
        auto stored = [&](const std::string& body, std::int64_t stamp) {
            auto text = json::write_text(*json::read_value<records::Note>(note("n", body, stamp)));
            EXPECT_TRUE(local_store::put_object_text(laptop.store(), "notes", "n", text));
        };
        stored("synced before", 100);
        ASSERT_TRUE(local_store::set_remote_version(laptop.store(), "notes", "n", 100));
        server.put_object(user, "notes", "n", note("n", "desktop text", 500));
        bool armed = saved_meanwhile;
        server.while_answering([&](std::size_t, const fake_backend::RecordedRequest& request) {
            if (request.method == "GET" && request.path == "/v1/workspace/notes" && std::exchange(armed, false))
                stored("second save", 300);
        });

        auto answer = laptop.save(note("n", "first save", 200));
        server.while_answering({});
        ASSERT_EQ(answer["status"], "conflict") << answer;
        auto row = local_store::get_object<notes_store::NotePolicy>(laptop.store(), "notes", "n");
        ASSERT_TRUE(row && *row);
        EXPECT_EQ((*row)->body, saved_meanwhile ? "second save" : "desktop text");
        auto copy = local_store::get_object<notes_store::NotePolicy>(laptop.store(), "notes",
                                                                     answer["conflictCopyId"].get<std::string>());
        ASSERT_TRUE(copy && *copy);
        EXPECT_EQ((*copy)->body, "first save");
    }
}

TEST(FirstUpload, TwoCallsAtOnceUploadOnce)
{
    using namespace std::chrono_literals;
    for (const char* list : {"notes_list", "note_folders_list"}) {
        fake_backend::FakeBackend server;
        auto user = server.add_account("ada@example.com", "secret-password");
        NotesDevice device(server, user);
        const bool notes = std::string_view(list) == "notes_list";
        const std::string collection = notes ? "notes" : "note_folders";
        // Stored while signed out elsewhere: the upload has it to send.
        if (notes)
            ASSERT_TRUE(local_store::put_object<notes_store::NotePolicy>(
                device.store(), "notes", "n", json::read_value<records::Note>(note("n", "x", 1)).value()));
        else
            ASSERT_TRUE(local_store::put_object_text(device.store(), "note_folders", "f",
                                                     R"({"id":"f","name":"F","createdAt":1,"updatedAt":1})"));
        server.delay_next("/v1/workspace/" + collection, 300ms, 1);
        std::thread other([&] { device.ok(list); });
        device.ok(list);
        other.join();
        EXPECT_EQ(server.count("POST", "/v1/workspace/" + collection + "/import"), 1u) << list;
    }
}

}  // namespace
