// The page's list of a synced collection answers from the local state once its
// exchange with the server outlasts the deadline; the exchange goes on, and its
// outcome reaches the page through one change notice. The server holds the
// exchange's answer here for as long as a case needs.
#include "backend_auth/session.hpp"
#include "categories_store/categories.hpp"
#include "devices/collection_device.hpp"
#include "devices/sign_in.hpp"
#include "fake_sockets/fake_sockets.hpp"
#include "fake_sockets/sync_v2_acks.hpp"
#include "records/events.hpp"
#include "sync_collection/list_deadline.hpp"
#include "tasks_store/tasks.hpp"

#include <gtest/gtest.h>

#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Device = devices::Device<tasks_store::TasksPolicy, categories_store::CategoriesPolicy>;
const std::string changed_event(records::event_names::workspace_changed);

json::Value task(const std::string& id, const std::string& title, std::int64_t updated_at)
{
    return {{"id", id}, {"title", title}, {"createdAt", 1}, {"updatedAt", updated_at}};
}

// Whether a request is the exchange's read of the server's tasks: the legacy
// fetch of the collection or a page of the sync v2 feed.
bool reads_tasks(const fake_backend::RecordedRequest& request)
{
    return request.method == "GET" &&
           (request.path == "/v1/workspace/tasks" || request.path == "/v1/workspace/tasks/changes");
}

// Whether a request sends one of the user's tasks: the legacy flush of a
// waiting write or the sync v2 push.
bool writes_tasks(const fake_backend::RecordedRequest& request)
{
    return request.method == "PUT" && request.path.starts_with("/v1/workspace/tasks/");
}

// Answers to the requests a test picks wait, once they have taken effect,
// until the test lets them go.
class HeldAnswers {
public:
    explicit HeldAnswers(fake_backend::FakeBackend& server,
                         std::function<bool(const fake_backend::RecordedRequest&)> held = reads_tasks)
        : server_(server)
    {
        server.while_answering([this, held = std::move(held)](std::size_t, const auto& request) {
            if (!held(request))
                return;
            std::unique_lock lock(mutex_);
            ++arrived_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return released_; });
        });
    }
    ~HeldAnswers()
    {
        release();
        server_.while_answering(nullptr);
    }

    void wait_until_held()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return arrived_ > 0; });
    }
    bool held()
    {
        std::lock_guard lock(mutex_);
        return arrived_ > 0;
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    fake_backend::FakeBackend& server_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    bool released_ = false;
};

// The sender of each change notice stays in its call, once the notice is
// kept, until the test lets it go.
class HeldNotices {
public:
    explicit HeldNotices(fake_sockets::EventRecorder& events)
    {
        events.after_each_event([gate = gate_] {
            std::unique_lock lock(gate->mutex);
            gate->opened.wait(lock, [&] { return gate->open; });
        });
    }
    ~HeldNotices() { release(); }

    void release()
    {
        std::lock_guard lock(gate_->mutex);
        gate_->open = true;
        gate_->opened.notify_all();
    }

private:
    // Shared with the sender, which may still be leaving its call.
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

using Titles = std::map<std::string, std::string>;

Titles titles_by_id(const json::Value& listed)
{
    Titles titles;
    for (const auto& record : listed)
        titles[record.at("id").get<std::string>()] = record.at("title").get<std::string>();
    return titles;
}

// One signed-in installation whose lists wait as long as the case sets, with
// the pool their exchanges go on in.
struct Installation {
    explicit Installation(bool v2)
    {
        fake_sockets::serve_sync_v2_writes_with_object(server);
        // As in the program: a change of user empties the server's task list kept in memory.
        device.backend().user_caches().add(tasks_store::clear_remote_tasks_cache);
        tasks_store::clear_remote_tasks_cache();
        device.sync_v2(v2);
    }

    void set_deadline(std::chrono::milliseconds wait)
    {
        device.state().manage(std::make_shared<sync_collection::ListDeadline>(pool.get_executor(), wait));
    }

    std::vector<json::Value> notices() { return device.events().payloads(changed_event); }
    bool notified(std::size_t count)
    {
        return fake_sockets::wait_for([&] { return notices().size() >= count; });
    }

    // "mine" synced, "offline" saved while the server was down (still to go
    // out), and another device's edit of "mine" and its own "theirs".
    void prepare_both_sides()
    {
        ASSERT_EQ(device.ok("task_save", {{"task", task("mine", "write report", 100)}})["status"], "synced");
        server.fail_next("/v1/", 503, 1000, "maintenance");
        (void)device.invoke("task_save", {{"task", task("offline", "written offline", 200)}});
        server.clear_faults();
        server.put_object(user, "tasks", "mine", task("mine", "report edited elsewhere", 500));
        server.put_object(user, "tasks", "theirs", task("theirs", "from the other device", 300));
    }

    // The list of the tasks with its exchange waited for, as a tool reads it.
    Titles settled_tasks()
    {
        auto listed = tasks_store::Tasks::list({device.store(), device.session()});
        EXPECT_TRUE(listed) << listed.error();
        Titles titles;
        for (const auto& record : listed.value_or(std::vector<records::Task>{}))
            titles[record.id] = record.title;
        return titles;
    }

    fake_backend::FakeBackend server;
    std::string user = server.add_account("ada@example.com", "secret-password");
    Device device{server, user};
    boost::asio::thread_pool pool{2};  // stopped and joined before the device goes
};

const Titles local_state{{"mine", "write report"}, {"offline", "written offline"}};
const Titles merged_state{
    {"mine", "report edited elsewhere"}, {"offline", "written offline"}, {"theirs", "from the other device"}};

// The list as a page that keeps its last answer asks for it.
json::Value listed_offering(Device& device, const std::string& since)
{
    auto text = device.invoke_text("tasks_list", {{"unchangedSince", since}});
    EXPECT_TRUE(text) << text.error();
    return text ? json::Value::parse(*text) : json::Value();
}

class ListDeadline : public ::testing::TestWithParam<bool> {
protected:
    Installation home{GetParam()};
};

TEST_P(ListDeadline, AHeldExchangeServesTheLocalStateThenItsMergedOutcomeIsAnnouncedOnce)
{
    home.prepare_both_sides();
    HeldAnswers held(home.server);
    home.set_deadline(50ms);
    EXPECT_EQ(titles_by_id(home.device.ok("tasks_list")), local_state) << "with the write that still waits";
    held.wait_until_held();
    EXPECT_TRUE(home.notices().empty()) << "nothing is announced before the exchange ends";

    held.release();
    home.pool.join();
    EXPECT_EQ(home.notices(), std::vector<json::Value>({{{"collection", "tasks"}, {"op", "upsert"}}}));
    ASSERT_TRUE(home.server.object(home.user, "tasks", "offline")) << "the exchange sent the waiting write";
    EXPECT_EQ(home.server.object(home.user, "tasks", "offline")->data["title"], "written offline");
    EXPECT_EQ(home.settled_tasks(), merged_state) << "the newer copy from elsewhere won, as the merge says";
    EXPECT_EQ(home.notices().size(), 1u);
}

TEST_P(ListDeadline, AnExchangeThatEndsInTimeIsTheAnswerAndAnnouncesNothing)
{
    home.prepare_both_sides();
    home.set_deadline(10min);
    EXPECT_EQ(titles_by_id(home.device.ok("tasks_list")), merged_state);
    home.pool.join();
    EXPECT_TRUE(home.notices().empty());
}

TEST_P(ListDeadline, AHeldExchangeThatBringsNothingNewAnnouncesNothing)
{
    home.prepare_both_sides();
    EXPECT_EQ(home.settled_tasks(), merged_state);
    HeldAnswers held(home.server);
    home.set_deadline(50ms);
    EXPECT_EQ(titles_by_id(home.device.ok("tasks_list")), merged_state)
        << "the store, or the server's list kept from the last fetch";
    held.release();
    home.pool.join();
    EXPECT_TRUE(home.notices().empty());
}

// The page offers the version of the answer it keeps, and the exchange that
// finds that answer standing ends after the page was served the local state:
// it builds its answer all the same and compares it with the one served, so
// it announces nothing when they agree.
TEST_P(ListDeadline, AnExchangeThatFindsTheKeptAnswerAfterTheDeadlineAnnouncesNothing)
{
    home.prepare_both_sides();
    EXPECT_EQ(home.settled_tasks(), merged_state);
    const auto asked = [&](const std::string& since) { return listed_offering(home.device, since); };
    const json::Value kept = asked("");
    ASSERT_TRUE(kept.is_object()) << kept.dump();
    EXPECT_EQ(titles_by_id(kept.at("records")), merged_state);

    HeldAnswers held(home.server);
    home.set_deadline(50ms);
    EXPECT_EQ(titles_by_id(asked(kept.at("version").get<std::string>())), merged_state)
        << "the local state, with no version";
    held.release();
    home.pool.join();
    EXPECT_TRUE(home.notices().empty());
}

// The page lists again as soon as it is told of a change, while the exchange
// that told it, which has ended, is still in its call: that list is no
// longer one that comes while an exchange goes on. It waits for an exchange
// of its own and gets the version of its answer.
TEST_P(ListDeadline, TheListAnAnnouncementBringsWhileItsExchangeWindsUpWaitsForOneOfItsOwn)
{
    home.prepare_both_sides();
    HeldNotices notices(home.device.events());
    {
        HeldAnswers held(home.server);
        home.set_deadline(0ms);
        EXPECT_EQ(titles_by_id(home.device.ok("tasks_list")), local_state);
        held.release();
        ASSERT_TRUE(home.notified(1));
    }
    const json::Value listed = listed_offering(home.device, "");
    notices.release();
    home.pool.join();
    ASSERT_TRUE(listed.is_object() && listed.contains("version")) << listed.dump();
    EXPECT_EQ(titles_by_id(listed.at("records")), merged_state);
    EXPECT_EQ(home.notices().size(), 1u);
}

TEST_P(ListDeadline, AListWhileAnExchangeGoesOnIsServedAtOnceAndBeginsNoOther)
{
    home.prepare_both_sides();
    home.server.clear_requests();
    HeldAnswers held(home.server);
    home.set_deadline(50ms);
    EXPECT_EQ(titles_by_id(home.device.ok("tasks_list")), local_state);
    held.wait_until_held();
    EXPECT_EQ(titles_by_id(home.device.ok("tasks_list")), local_state);
    held.release();
    home.pool.join();
    auto reads = home.server.requests();
    EXPECT_EQ(std::ranges::count_if(reads, reads_tasks), 1) << "one exchange read the server";
    EXPECT_EQ(home.notices().size(), 1u);
}

// The program begins the exchange of the tasks before its page lists them.
TEST_P(ListDeadline, TheFirstListWhileAnExchangeBegunBeforeItGoesOnIsServedAtOnceAndTheOutcomeAnnouncedOnce)
{
    home.prepare_both_sides();
    home.server.clear_requests();
    HeldAnswers held(home.server);
    home.set_deadline(50ms);
    sync_collection::begin_exchange<tasks_store::TasksPolicy>(home.device.app());
    ASSERT_TRUE(fake_sockets::wait_for([&] { return held.held(); })) << "the exchange is under way";
    EXPECT_EQ(titles_by_id(home.device.ok("tasks_list")), local_state);
    EXPECT_TRUE(home.notices().empty());

    held.release();
    home.pool.join();
    auto reads = home.server.requests();
    EXPECT_EQ(std::ranges::count_if(reads, reads_tasks), 1) << "the list began no exchange of its own";
    EXPECT_EQ(home.notices(), std::vector<json::Value>({{{"collection", "tasks"}, {"op", "upsert"}}}));
    EXPECT_EQ(home.settled_tasks(), merged_state);
}

TEST_P(ListDeadline, NobodySignedInBeginsNoExchange)
{
    home.prepare_both_sides();
    ASSERT_TRUE(backend_auth::clear_backend_session(home.device.backend()));
    home.server.clear_requests();
    home.set_deadline(10min);
    sync_collection::begin_exchange<tasks_store::TasksPolicy>(home.device.app());
    home.pool.join();
    EXPECT_TRUE(home.server.requests().empty());
    EXPECT_TRUE(home.notices().empty());
}

// The exchange's user is signed out and another signed in while one of its
// requests is out: at its read of the server's tasks, or as it sends the
// waiting write; the exchange was begun by a list, or before any list (as at
// the program's start), and the new user lists meanwhile. Whatever the
// exchange does afterwards goes to its own user's store; the new user's
// list, store, server copy of their tasks and the process's list of the
// server's tasks get nothing, and the page hears nothing.
TEST_P(ListDeadline, AUserChangeWhileTheExchangeGoesOnLeavesTheNewUserUntouched)
{
    struct SwitchPoint {
        const char* name;
        bool (*held)(const fake_backend::RecordedRequest&);
    };
    for (const bool begun_by_a_list : {true, false}) {
        for (const SwitchPoint& point :
             {SwitchPoint{"the read", reads_tasks}, SwitchPoint{"the write", writes_tasks}}) {
            SCOPED_TRACE(std::string(point.name) + (begun_by_a_list ? ", begun by a list" : ", begun first"));
            Installation home(GetParam());
            home.prepare_both_sides();
            const std::string other = home.server.add_account("grace@example.com", "another-password");
            {
                HeldAnswers held(home.server, point.held);
                home.set_deadline(50ms);
                if (begun_by_a_list)
                    home.device.ok("tasks_list");
                else
                    sync_collection::begin_exchange<tasks_store::TasksPolicy>(home.device.app());
                held.wait_until_held();
                devices::sign_in_as(home.device.backend(), home.server, other);
                EXPECT_EQ(home.device.ok("tasks_list"), json::Value::array()) << "the new user's own list";
                held.release();
                home.pool.join();
            }
            EXPECT_TRUE(home.notices().empty());
            EXPECT_EQ(home.device.objects("tasks"), 0) << "the store now opened is the new user's";
            EXPECT_EQ(home.device.objects("tasks_pending_push"), 0);
            EXPECT_TRUE(tasks_store::cached_remote_tasks(other).empty());
            for (const char* id : {"mine", "offline", "theirs"})
                EXPECT_FALSE(home.server.object(other, "tasks", id)) << id;
        }
    }
}

// The local state is served whatever the server answers, and the log says
// which exchange failed and why.
TEST_P(ListDeadline, AListWhoseExchangeFailsServesTheLocalStateAndLogsWhatFailed)
{
    home.prepare_both_sides();
    home.server.fail_next("/v1/", 503, 1000, "maintenance");
    testing::internal::CaptureStderr();
    const Titles listed = home.settled_tasks();
    const std::string logged = testing::internal::GetCapturedStderr();
    home.server.clear_faults();
    EXPECT_EQ(listed, local_state);
    const std::vector<std::string> expected =
        GetParam()
            ? std::vector<std::string>{"v2 push failed, serving local state: ", "v2 pull failed, serving local state: "}
            : std::vector<std::string>{"list fetch failed, serving local state: "};
    for (const std::string& line : expected)
        EXPECT_TRUE(logged.contains(line)) << line << " not in: " << logged;
    EXPECT_FALSE(logged.contains("secret-password")) << logged;
}

INSTANTIATE_TEST_SUITE_P(BothModes, ListDeadline, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SyncV2" : "Legacy"; });

// A legacy collection keeps nothing of the server's list: the local state
// lacks what another device added every time. The list the announcement
// brings waits for its exchange, so the page sees the addition and is not
// told again.
TEST(ListDeadlineLegacy, TheListAfterAnAnnouncementWaitsForItsExchange)
{
    Installation home(false);
    const json::Value category{{"id", "c-elsewhere"}, {"name", "Garden"}, {"color", "#00aa00"},
                               {"icon", "leaf"},      {"createdAt", 10},  {"updatedAt", 10}};
    home.server.put_object(home.user, "categories", "c-elsewhere", category);
    auto reads_categories = [](const fake_backend::RecordedRequest& request) {
        return request.method == "GET" && request.path == "/v1/workspace/categories";
    };
    auto names = [&] {
        std::vector<std::string> found;
        for (const auto& listed : home.device.ok("categories_list"))
            found.push_back(listed.at("name").get<std::string>());
        return found;
    };
    {
        HeldAnswers held(home.server, reads_categories);
        home.set_deadline(0ms);  // every list that may serve the local state does
        EXPECT_EQ(std::ranges::count(names(), "Garden"), 0);
        held.release();
        ASSERT_TRUE(home.notified(1));
    }
    HeldAnswers slow(home.server, reads_categories);
    std::thread release_later([&] {
        slow.wait_until_held();
        slow.release();
    });
    EXPECT_EQ(std::ranges::count(names(), "Garden"), 1);
    release_later.join();
    home.pool.join();
    EXPECT_EQ(home.notices().size(), 1u);
}

}  // namespace
