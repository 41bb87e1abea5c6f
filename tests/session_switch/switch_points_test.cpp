// The switch-point sweep: a run of Ada's (a collection's list, save or delete
// in either sync mode, an MCP task update, a chat stream, a request the
// server holds) while Grace signs in
// over her session. The fake backend makes the switch while it answers the
// Nth request of the run, for every N the run makes. After each:
//   - nothing more is sent for Ada's run, and nothing with Grace's token;
//   - once Ada signs back in, her device and her server hold every record
//     she had;
//   - Grace's device and server hold none of them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ai_calls/commands.hpp"
#include "ai_chat/chat_streams.hpp"
#include "ai_chat/commands.hpp"
#include "ai_chat/tool_results.hpp"
#include "automations_store/automations.hpp"
#include "backend_workspace/services.hpp"
#include "categories_store/categories.hpp"
#include "devices/collection_device.hpp"
#include "devices/sign_in.hpp"
#include "dictation/transcription.hpp"
#include "fake_sockets/sync_v2_acks.hpp"
#include "flashcards_store/flashcards.hpp"
#include "folders_store/folders.hpp"
#include "habits_store/habits.hpp"
#include "local_store/collection_loader.hpp"
#include "local_store/json_value_policy.hpp"
#include "local_store/user_store.hpp"
#include "mcp_server/tools.hpp"
#include "notes_store/commands.hpp"
#include "notes_store/note_folders.hpp"
#include "notes_store/sync.hpp"
#include "notifications_store/notifications.hpp"
#include "records/account.hpp"
#include "tasks_store/tasks.hpp"
#include "zones_store/zones.hpp"

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t stamp = 1'700'000'000'000;

// A valid record of the collection, made from its declared defaults.
template <class P>
json::Value sample(const std::string& id, std::int64_t updated_at)
{
    typename P::Record record{};
    record.id = id;
    record.updatedAt = updated_at;
    P::normalize(record);
    json::Value value = json::to_value(std::as_const(record));
    // A record without its name is a draft that some collections hold back.
    for (const char* key : {"title", "name"})
        if (value.contains(key) && value[key] == "")
            value[key] = id;
    return value;
}

struct CollectionCase {
    std::string collection;
    std::string list_command;
    std::string save_command;
    std::string delete_command;
    std::string record_key;
    std::function<json::Value(const std::string& id, std::int64_t updated_at)> sample;
    std::function<std::vector<command::CommandEntry>()> commands;
    // The record id for a name: most collections take the name as it is.
    std::function<std::string(const std::string& name)> id = [](const std::string& name) { return name; };
};

template <class P>
CollectionCase collection_case()
{
    return {std::string(P::collection),
            std::string(P::list_command),
            std::string(P::save_command),
            std::string(P::delete_command),
            std::string(P::record_key),
            &sample<P>,
            [] { return sync_collection::collection_commands<P>(); }};
}

std::vector<CollectionCase> collections()
{
    using namespace flashcards_store;
    using namespace folders_store;
    auto folder_items = collection_case<FolderItemsPolicy>();
    folder_items.id = [](const std::string& name) { return "fi:ada-folder:task:" + name; };
    // Notes run flows of their own, with their conflict copies.
    auto notes = collection_case<notes_store::NotesPolicy>();
    notes.commands = notes_store::commands;
    return {collection_case<tasks_store::TasksPolicy>(),
            collection_case<categories_store::CategoriesPolicy>(),
            collection_case<zones_store::ZonesPolicy>(),
            collection_case<habits_store::HabitsPolicy>(),
            collection_case<automations_store::AutomationsPolicy>(),
            collection_case<DecksPolicy>(),
            collection_case<CardsPolicy>(),
            collection_case<FlashcardFoldersPolicy>(),
            collection_case<notifications_store::NotificationsPolicy>(),
            collection_case<notes_store::NoteFoldersPolicy>(),
            notes,
            collection_case<FoldersPolicy>(),
            folder_items,
            collection_case<FolderLinksPolicy>(),
            collection_case<FolderDatesPolicy>(),
            collection_case<FolderExpensesPolicy>()};
}

// One installation signed in as Ada, with Grace's account on the same server.
class Home {
public:
    explicit Home(std::vector<command::CommandEntry> commands)
        : device_(with_chat(std::move(commands)), server, ada)
    {
        fake_sockets::serve_sync_v2_writes_with_object(server);
        device_.state().manage(streams);
        device_.state().manage(stream_ids);
        device_.backend().user_caches().add([ids = stream_ids] { ids->clear(); });
        app_.state = &device_.state();
        app_.events = &device_.events();
    }
    ~Home()
    {
        stop_switching();
        streams->stop(30s);
    }

    devices::CommandDevice& device() { return device_; }
    const command::AppHandle& app() const { return app_; }

    // A sign-in as the user, as the sign-in command stores it.
    fake_backend::Session sign_in_as(const std::string& user_id)
    {
        return devices::sign_in_as(device_.backend(), server, user_id);
    }

    // Grace signs in while the server answers the `n`th request from now.
    void switch_at(std::size_t n)
    {
        server.clear_requests();
        server.while_answering([this, n](std::size_t index, const fake_backend::RecordedRequest&) {
            if (index != n || switched_)
                return;
            grace_token_ = sign_in_as(grace).access_token;
            switched_ = true;
            requests_at_switch_ = index;
        });
    }
    void stop_switching() { server.while_answering({}); }
    bool switched() const { return switched_; }

    // Nothing went out after the answer the switch fell in, and nothing ever with Grace's token.
    void expect_nothing_sent_after_the_switch()
    {
        auto sent = server.requests();
        EXPECT_EQ(sent.size(), requests_at_switch_) << "requests sent after the switch";
        for (const auto& request : sent)
            EXPECT_NE(request.header("authorization"), "Bearer " + grace_token_) << request.path;
    }

    // The ids of the collection's live objects in the signed-in user's store.
    std::vector<std::string> local_ids(const std::string& collection)
    {
        auto loaded = local_store::load_collection<local_store::JsonValuePolicy>(device_.store(), collection);
        EXPECT_TRUE(loaded) << loaded.error();
        std::vector<std::string> ids;
        for (const auto& value : loaded.value_or(std::vector<json::Value>{}))
            if (value.is_object() && value.contains("id"))
                ids.push_back(value["id"].get<std::string>());
        return ids;
    }
    bool on_server(const std::string& user, const std::string& collection, const std::string& id)
    {
        auto object = server.object(user, collection, id);
        return object && !object->deleted;
    }

    fake_backend::FakeBackend server;
    std::string ada = server.add_account("ada@example.com", "secret-password");
    std::string grace = server.add_account("grace@example.com", "secret-password");
    std::shared_ptr<ai_chat::ChatStreams> streams = std::make_shared<ai_chat::ChatStreams>();
    std::shared_ptr<backend_workspace::BackendStreamIds> stream_ids =
        std::make_shared<backend_workspace::BackendStreamIds>();

private:
    static std::vector<command::CommandEntry> with_chat(std::vector<command::CommandEntry> commands)
    {
        for (auto& entry : ai_chat::commands())
            commands.push_back(std::move(entry));
        return commands;
    }

    devices::CommandDevice device_;
    command::AppHandle app_;
    std::atomic<bool> switched_ = false;
    std::size_t requests_at_switch_ = 0;
    std::string grace_token_;
};

bool contains(const std::vector<std::string>& ids, const std::string& id)
{
    return std::ranges::find(ids, id) != ids.end();
}

// What Ada had: records on the server and records saved while it was down.
struct AdaRecords {
    std::vector<std::string> on_server;
    std::vector<std::string> queued;
    std::vector<std::string> all() const
    {
        auto ids = on_server;
        ids.insert(ids.end(), queued.begin(), queued.end());
        return ids;
    }
};

AdaRecords give_ada_records(Home& home, const CollectionCase& c)
{
    AdaRecords records{{c.id("ada-server-1")}, {c.id("ada-queued-1"), c.id("ada-queued-2")}};
    auto& device = home.device();
    for (std::size_t i = 0; i < records.on_server.size(); ++i)
        device.ok(c.save_command, {{c.record_key, c.sample(records.on_server[i], stamp + 1 + i)}});
    device.ok(c.list_command);
    home.server.fail_next("/v1/workspace/", 503, 1000);
    for (std::size_t i = 0; i < records.queued.size(); ++i)
        (void)device.invoke(c.save_command, {{c.record_key, c.sample(records.queued[i], stamp + 10 + i)}});
    home.server.clear_faults();
    // Grace's own record, which must never be taken into Ada's store.
    home.server.put_object(home.grace, c.collection, c.id("grace-private"), c.sample(c.id("grace-private"), stamp));
    return records;
}

// After the run: Ada's records are all hers, on her device and her server,
// once she is signed in again; Grace has none of them, and Ada none of Grace's.
void expect_records_kept_apart(Home& home, const CollectionCase& c, const std::vector<std::string>& ada_ids,
                               const std::vector<std::string>& flush_commands)
{
    const std::string& collection = c.collection;
    home.stop_switching();
    auto grace_local = home.local_ids(collection);
    for (const auto& id : ada_ids) {
        EXPECT_FALSE(contains(grace_local, id)) << id << " reached Grace's device";
        EXPECT_FALSE(home.on_server(home.grace, collection, id)) << id << " reached Grace's server";
    }
    home.sign_in_as(home.ada);
    for (const auto& command : flush_commands)
        (void)home.device().invoke(command);
    auto ada_local = home.local_ids(collection);
    for (const auto& id : ada_ids) {
        EXPECT_TRUE(contains(ada_local, id)) << id << " is gone from Ada's device";
        EXPECT_TRUE(home.on_server(home.ada, collection, id)) << id << " is gone from Ada's server";
    }
    for (const auto& id : ada_ids)
        EXPECT_FALSE(home.on_server(home.grace, collection, id)) << id << " reached Grace's server later";
    EXPECT_FALSE(contains(ada_local, c.id("grace-private"))) << "Grace's record reached Ada's device";
    EXPECT_FALSE(home.on_server(home.ada, collection, c.id("grace-private"))) << "Grace's record reached Ada's server";
}

enum class Step { list, save, remove };

std::string step_name(Step step) { return step == Step::list ? "list" : step == Step::save ? "save" : "delete"; }

// The sweep of one run: N = 1, 2, ... until the run makes fewer than N requests.
void sweep(const std::function<bool(std::size_t n)>& run_switching_at)
{
    for (std::size_t n = 1; n < 200; ++n) {
        SCOPED_TRACE("switch while answering request " + std::to_string(n));
        if (!run_switching_at(n))
            return;
    }
    ADD_FAILURE() << "the run never ended";
}

// A sweep's home is taken down while the program may still be sending: its
// switch must not run on what is already gone. Replacing the hook waits for
// a request still running it.
TEST(SwitchPoints, ASwitchStillRunningIsWaitedForBeforeItsHomeGoes)
{
    auto tasks = collection_case<tasks_store::TasksPolicy>();
    Home home(tasks.commands());
    std::promise<void> hook_entered;
    std::promise<void> release;
    std::atomic<bool> hook_returned = false;
    home.server.while_answering(
        [&, entered = false, released = release.get_future().share()](std::size_t, const auto&) mutable {
            if (std::exchange(entered, true))
                return;
            hook_entered.set_value();
            released.wait();
            hook_returned = true;
        });
    auto listing = std::async(std::launch::async, [&] { return home.device().invoke("tasks_list"); });
    hook_entered.get_future().wait();
    auto replacing = std::async(std::launch::async, [&] {
        home.stop_switching();
        return hook_returned.load();
    });
    // The replacement may not return while the hook runs; give it the chance to.
    EXPECT_EQ(replacing.wait_for(500ms), std::future_status::timeout) << "the hook was replaced while it ran";
    release.set_value();
    EXPECT_TRUE(replacing.get());
    listing.get();
}

TEST(SwitchPoints, ACollectionRunNeverCarriesOneUsersRecordsIntoAnothersAccount)
{
    for (const auto& c : collections()) {
        for (bool v2 : {false, true}) {
            for (Step step : {Step::list, Step::save, Step::remove}) {
                SCOPED_TRACE(c.collection + " " + step_name(step) + (v2 ? " (sync v2)" : " (legacy)"));
                sweep([&](std::size_t n) {
                    Home home(c.commands());
                    home.device().sync_v2(v2);
                    auto ada = give_ada_records(home, c);
                    auto kept = ada.all();
                    home.switch_at(n);
                    if (step == Step::list) {
                        auto listed = home.device().invoke(c.list_command);
                        if (home.switched()) {
                            EXPECT_EQ(listed ? std::string() : listed.error(), local_store::user_changed_text)
                                << "a list answers the user it began for, or nobody";
                        }
                    } else if (step == Step::save) {
                        (void)home.device().invoke(c.save_command,
                                                   {{c.record_key, c.sample(c.id("ada-saved"), stamp + 100)}});
                        kept.push_back(c.id("ada-saved"));
                    } else {
                        (void)home.device().invoke(c.delete_command, {{"id", c.id("ada-server-1")}});
                        std::erase(kept, c.id("ada-server-1"));
                    }
                    if (!home.switched())
                        return false;
                    home.expect_nothing_sent_after_the_switch();
                    expect_records_kept_apart(home, c, kept, {c.list_command, c.list_command});
                    return true;
                });
            }
        }
    }
}

TEST(SwitchPoints, AnMcpTaskUpdateStaysWithTheUserItBeganFor)
{
    auto tasks = collection_case<tasks_store::TasksPolicy>();
    for (bool v2 : {false, true}) {
        SCOPED_TRACE(v2 ? "sync v2" : "legacy");
        sweep([&](std::size_t n) {
            Home home(tasks.commands());
            home.device().sync_v2(v2);
            auto ada = give_ada_records(home, tasks);
            home.switch_at(n);
            (void)mcp_server::call_tool(home.app(), "task_update", {{"id", "ada-server-1"}, {"title", "renamed"}});
            if (!home.switched())
                return false;
            home.expect_nothing_sent_after_the_switch();
            expect_records_kept_apart(home, tasks, ada.all(), {"tasks_list", "tasks_list"});
            return true;
        });
    }
}

TEST(SwitchPoints, AChatStreamEndsWithTheUserItBeganFor)
{
    sweep([&](std::size_t n) {
        Home home({});
        using fake_backend::chat_frame;
        json::Value tool = {
            {"kind", "tool_use"}, {"id", "svc"}, {"tool_name", "run_terminal"}, {"args", {{"cmd", "ls"}}}};
        // The reply goes on after the tool's request, so that its result and
        // its stop are sent while it runs.
        std::vector<fake_backend::ChatStreamStep> steps = {{0ms, chat_frame(tool)}};
        for (auto& step : fake_backend::chat_deltas("svc", "one two three", 3))
            steps.push_back(std::move(step));
        steps[1].wait = 300ms;
        home.server.script_chat_stream({steps, false, "svc"});
        home.server.route("POST", "/v1/ai/chat/tool-result", [](const auto&, const auto&) {
            return fake_backend::Reply{204, "", "application/json"};
        });
        // The first answer is refused, so that the run also renews its token.
        home.server.fail_next("/v1/ai/chat/stream", 401);
        home.switch_at(n);
        auto started = home.device().invoke(
            "chat_stream",
            {{"dynamicContext", "today"}, {"history", json::Value::array({{{"role", "user"}, {"content", "hi"}}})}});
        if (!started) {
            ADD_FAILURE() << started.error();
            return false;
        }
        const std::string id = started->get<std::string>();
        // The tool's result and the stop of Ada's stream, as the page would send them.
        for (int i = 0; i < 1000 && !home.stream_ids->find(id) && home.streams->running() > 0; ++i)
            std::this_thread::sleep_for(1ms);
        (void)ai_chat::post_tool_result(home.device().state(), id, "ada's terminal output", 0);
        (void)home.device().invoke("chat_stop", {{"streamId", id}});
        EXPECT_TRUE(home.streams->wait_idle(10s));
        if (!home.switched())
            return false;
        home.expect_nothing_sent_after_the_switch();
        auto events = home.device().events().payloads("zintra://chat-stream");
        if (events.empty()) {
            ADD_FAILURE() << "the stream ended without an event";
            return true;
        }
        EXPECT_EQ(events.back()["kind"], "error");
        EXPECT_EQ(events.back().value("message", ""), local_store::user_changed_text);
        auto stored = local_store::read_secret(home.device().backend().store(), local_store::backend_user_id_entry);
        EXPECT_EQ(stored.value_or(std::nullopt), home.grace) << "Grace stays signed in";
        return true;
    });
}

// A reply that has gone quiet ends as soon as the user changes, not at its
// next event or read time-out.
TEST(SwitchPoints, AChatStreamWaitingForItsReplyEndsWhenTheUserChanges)
{
    Home home({});
    std::vector<fake_backend::ChatStreamStep> steps = fake_backend::chat_deltas("svc", "one two", 2);
    steps[1].wait = 120s;
    home.server.script_chat_stream({steps, false, "svc"});
    auto started =
        home.device().invoke("chat_stream", {{"dynamicContext", "today"},
                                             {"history", json::Value::array({{{"role", "user"}, {"content", "hi"}}})}});
    ASSERT_TRUE(started) << started.error();
    auto events = [&] { return home.device().events().payloads("zintra://chat-stream"); };
    for (int i = 0; i < 10000 && events().empty(); ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_FALSE(events().empty()) << "the first piece of the reply never came";
    home.sign_in_as(home.grace);
    EXPECT_TRUE(home.streams->wait_idle(30s)) << "the stream waited on for the next piece";
    ASSERT_FALSE(events().empty());
    EXPECT_EQ(events().back()["kind"], "error");
    EXPECT_EQ(events().back().value("message", ""), local_store::user_changed_text);
}

// A request the server holds unanswered ends as soon as the user changes,
// whatever the request: it does not wait on for its answer or its time-out
// for a user who is gone.
TEST(SwitchPoints, ARequestWaitingForItsAnswerEndsWhenTheUserChanges)
{
    struct HeldRequest {
        std::string name;
        std::string held_path;
        bool v2 = false;
        std::function<command::CommandResult(Home&)> run;
    };
    auto invoke = [](std::string command, json::Value args = json::Value::object()) {
        return [command, args](Home& home) { return home.device().invoke(command, args); };
    };
    json::Value briefing = {{"date", "2026-12-18"}, {"timezone", "Europe/Oslo"}, {"localTime", "08:00"},
                            {"profileName", "Ada"}, {"weatherLocation", ""},     {"utcOffsetMinutes", nullptr}};
    auto transcription = [](Home& home) -> command::CommandResult {
        auto session = backend_auth::Session::begin(home.device().backend());
        if (!session)
            return std::unexpected(session.error());
        auto text = dictation::transcribe(*session, "AAAA", "webm", "auto");
        if (!text)
            return std::unexpected(text.error());
        return *text;
    };
    std::vector<HeldRequest> held = {
        {"a legacy list's fetch", "/v1/workspace/tasks", false, invoke("tasks_list")},
        {"a sync pull", "/v1/workspace/", true, invoke("tasks_list")},
        {"a one-shot AI request", "/v1/ai/day-briefing", false, invoke("ai_day_briefing", {{"request", briefing}})},
        {"a transcription", "/v1/ai/audio/transcriptions", false, transcription},
    };
    std::vector<command::CommandEntry> commands = sync_collection::collection_commands<tasks_store::TasksPolicy>();
    for (auto& entry : ai_calls::commands())
        commands.push_back(std::move(entry));
    for (const auto& request : held) {
        SCOPED_TRACE(request.name);
        Home home(commands);
        home.device().sync_v2(request.v2);
        home.server.delay_next(request.held_path, 600s);
        auto ran = std::async(std::launch::async, [&] { return request.run(home); });
        auto arrived = [&] {
            for (const auto& sent : home.server.requests())
                if (sent.path.starts_with(request.held_path))
                    return true;
            return false;
        };
        for (int i = 0; i < 10000 && !arrived() && ran.wait_for(0s) != std::future_status::ready; ++i)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(arrived()) << "the request never reached the server";
        home.sign_in_as(home.grace);
        // Well inside the client's own read time-out (30 s).
        ASSERT_EQ(ran.wait_for(20s), std::future_status::ready) << "the run waited on for its answer";
        auto result = ran.get();
        EXPECT_EQ(result ? std::string("succeeded") : result.error(), local_store::user_changed_text);
    }
}

}  // namespace
