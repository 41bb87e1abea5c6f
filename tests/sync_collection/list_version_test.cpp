// A page that keeps its last list offers that list's version, and is told
// "unchanged" only while nothing the list is built from has moved: the
// collection's rows (whoever writes them), the user, the mode. Every other
// change gets the whole list again. Signed in, the server's side counts too.
#include "backend_auth/session.hpp"
#include "categories_store/categories.hpp"
#include "devices/collection_device.hpp"
#include "devices/sign_in.hpp"
#include "local_store/database.hpp"
#include "local_store/digest.hpp"
#include "local_store/random.hpp"
#include "notifications_store/notifications.hpp"
#include "sqlite/connection.hpp"
#include "sync_collection/commands.hpp"
#include "sync_collection/list_deadline.hpp"
#include "sync_collection/list_delta.hpp"
#include "sync_collection/list_version.hpp"
#include "tasks_store/tasks.hpp"

#include <gtest/gtest.h>

#include <boost/asio/thread_pool.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::chrono_literals;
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

// The records a page reads from `answer` when it keeps `kept`, the records of
// the answer whose version it offered.
json::Value read_as_page(const json::Value& answer, const json::Value& kept)
{
    if (answer.is_array())
        return answer;
    if (answer.contains("unchanged"))
        return kept;
    if (!answer.contains("since"))
        return answer.at("records");
    json::Value records = json::Value::array();
    for (const json::Value& each : answer.at("records"))
        records.push_back(each.is_number() ? kept.at(each.get<std::size_t>()) : each);
    return records;
}

// A device whose changed lists are sent as what changed, as in the program.
void send_what_changed(Device& device) { device.state().manage(std::make_shared<sync_collection::GivenAnswers>()); }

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
void write_elsewhere(Device& device, const std::string& sql, const std::optional<std::string>& user = std::nullopt)
{
    auto connection = sqlite::Connection::open(local_store::local_store_path(device.context(), user));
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
        send_what_changed(device);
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
            if (second.is_object()) {
                EXPECT_NE(second.at("version"), version);
            }
            EXPECT_EQ(read_as_page(second, first.at("records")), device.ok("tasks_list"));
        }
    }
}

TEST(ListVersion, AVersionThatIsNotThisListsOwnIsNeverUnchanged)
{
    Device device;
    send_what_changed(device);
    save_two_tasks(device);
    const std::string tasks = versioned_list(device, "").at("version").get<std::string>();
    const std::string categories = versioned_list(device, "", "categories_list").at("version").get<std::string>();
    std::string from_another_run = tasks;
    from_another_run[0] = from_another_run[0] == '0' ? '1' : '0';
    for (const std::string& offered : {categories, from_another_run, std::string("garbage"), std::string()}) {
        SCOPED_TRACE(offered);
        const json::Value answer = versioned_list(device, offered);
        EXPECT_FALSE(answer.contains("unchanged"));
        EXPECT_FALSE(answer.contains("since"));
        EXPECT_EQ(answer.at("version"), tasks);
        EXPECT_EQ(answer.at("records"), device.ok("tasks_list"));
    }
}

// A title that holds what separates records in a list's text.
const char* const tricky_title = R"(c},{"id":"x"}]["\\)";

struct DeltaCase {
    const char* name;
    std::function<void(Device&)> change;
    std::size_t records_sent;  // the records the answer carries whole
};

// A list kept by the page and changed since is sent as what changed: the page,
// reading it against the answer it keeps, holds the same list as a plain one.
TEST(ListVersion, AChangedListIsSentAsWhatChangedAndReadsAsTheWholeList)
{
    const DeltaCase cases[] = {
        {"a title edited",
         [](Device& d) {
             store(d, "task_save", {{"task", task("a", "first, edited", 100)}});
         },
         1},
        {"a task added",
         [](Device& d) {
             store(d, "task_save", {{"task", task("d", "fourth", 50)}});
         },
         1},
        {"a task deleted",
         [](Device& d) {
             store(d, "task_delete", {{"id", "b"}});
         },
         0},
        {"an edit that moves a task to the front",
         [](Device& d) {
             store(d, "task_save", {{"task", task("a", "first", 900)}});
         },
         1},
        {"a task saved again as it was",
         [](Device& d) {
             store(d, "task_save", {{"task", task("b", "second", 200)}});
         },
         0},
        {"the task with brackets and quotes in its title edited",
         [](Device& d) {
             store(d, "task_save", {{"task", task("c", std::string(tricky_title) + "!", 300)}});
         },
         1},
        {"a row removed by another process",
         [](Device& d) { write_elsewhere(d, "DELETE FROM sync_objects WHERE object_id = 'a'"); }, 0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        Device device;
        send_what_changed(device);
        save_two_tasks(device);
        store(device, "task_save", {{"task", task("c", tricky_title, 300)}});
        const json::Value first = versioned_list(device, "");
        ASSERT_EQ(first.at("records").size(), 3u);

        each.change(device);
        const json::Value second = versioned_list(device, first.at("version").get<std::string>());
        ASSERT_TRUE(second.contains("since")) << second.dump();
        EXPECT_EQ(second.at("since"), first.at("version"));
        EXPECT_NE(second.at("version"), first.at("version"));
        const json::Value& sent = second.at("records");
        EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const json::Value& r) { return r.is_object(); }),
                  static_cast<std::ptrdiff_t>(each.records_sent));
        const json::Value listed = device.ok("tasks_list");
        EXPECT_EQ(read_as_page(second, first.at("records")), listed);

        // The answer read is the one kept next.
        const json::Value third = versioned_list(device, second.at("version").get<std::string>());
        EXPECT_EQ(third, json::Value({{"version", second.at("version")}, {"unchanged", true}}));
    }
}

TEST(ListVersion, AListWithNothingLeftOfTheKeptAnswerIsSentWhole)
{
    Device device;
    send_what_changed(device);
    save_two_tasks(device);
    const json::Value first = versioned_list(device, "");
    store(device, "task_save", {{"task", task("a", "first, edited", 100)}});
    store(device, "task_save", {{"task", task("b", "second, edited", 200)}});
    const json::Value second = versioned_list(device, first.at("version").get<std::string>());
    EXPECT_FALSE(second.contains("since"));
    EXPECT_EQ(second.at("records"), device.ok("tasks_list"));
}

// Two callers that keep the same answer (one list asked while the other's
// was on its way) each read their own delta against it; one that keeps an
// answer no longer remembered is sent the whole list.
TEST(ListVersion, CallersThatKeepEarlierAnswersEachReadTheListAgainstTheirOwn)
{
    Device device;
    send_what_changed(device);
    save_two_tasks(device);
    const json::Value first = versioned_list(device, "");
    const std::string kept = first.at("version").get<std::string>();
    store(device, "task_save", {{"task", task("c", "third", 300)}});
    const json::Value one = versioned_list(device, kept);
    const json::Value other = versioned_list(device, kept);
    for (const json::Value* answer : {&one, &other}) {
        ASSERT_TRUE(answer->contains("since")) << answer->dump();
        EXPECT_EQ(read_as_page(*answer, first.at("records")), device.ok("tasks_list"));
    }

    // Two more changes, each listed: the first answer is no longer remembered.
    store(device, "task_save", {{"task", task("d", "fourth", 400)}});
    const json::Value fourth = versioned_list(device, one.at("version").get<std::string>());
    store(device, "task_save", {{"task", task("e", "fifth", 500)}});
    (void)versioned_list(device, fourth.at("version").get<std::string>());
    const json::Value late = versioned_list(device, kept);
    EXPECT_FALSE(late.contains("since")) << late.dump();
    EXPECT_EQ(late.at("records"), device.ok("tasks_list"));
}

// The records a list text holds, found with the text cut in `parts` pieces;
// nullopt when it is no array of objects. Each record's digest must be its text's.
std::optional<std::vector<std::string>> records_found(std::string_view text, std::size_t parts)
{
    const auto found = sync_collection::list_records_of(text, parts);
    if (!found)
        return std::nullopt;
    std::vector<std::string> records;
    EXPECT_EQ(found->digests.size(), found->spans.size());
    for (std::size_t i = 0; i < found->spans.size() && i < found->digests.size(); ++i) {
        records.emplace_back(text.substr(found->spans[i].begin, found->spans[i].end - found->spans[i].begin));
        EXPECT_EQ(found->digests[i], local_store::text_digest_bytes(records.back())) << records.back();
    }
    return records;
}

struct SpanCase {
    const char* text;
    std::optional<std::vector<std::string>> records;
};

// Every text is also cut in pieces, which may begin inside a string or a record.
TEST(ListVersion, TheRecordsOfAListTextAreFoundWhateverTheirStringsHold)
{
    using Texts = std::vector<std::string>;
    const SpanCase cases[] = {
        {"[]", Texts{}},
        {R"([{"a":1}])", Texts{R"({"a":1})"}},
        {R"([{"a":"},{"},{"b":[1,{"c":"]"}]}])", Texts{R"({"a":"},{"})", R"({"b":[1,{"c":"]"}]})"}},
        {R"([{"a":"\"},{\\"},{"b":2}])", Texts{R"({"a":"\"},{\\"})", R"({"b":2})"}},
        {R"([{"s":[{"a":1},{"b":"},{"}]},{"c":{"d":{}}},{}])",
         Texts{R"({"s":[{"a":1},{"b":"},{"}]})", R"({"c":{"d":{}}})", "{}"}},
        {R"([1,2])", std::nullopt},
        {R"(["a"])", std::nullopt},
        {R"([[1]])", std::nullopt},
        {R"([{"a":1})", std::nullopt},
        {R"([{"a":"1}])", std::nullopt},
        {R"([{"a":1},{"b":"},{"c":2}])", std::nullopt},
        {R"([{"a":1},{"b":2},3])", std::nullopt},
        {R"({"a":1})", std::nullopt},
    };
    for (const auto& each : cases) {
        for (std::size_t parts : {1, 2, 3, 5, 8}) {
            SCOPED_TRACE(std::string(each.text) + " in " + std::to_string(parts));
            EXPECT_EQ(records_found(each.text, parts), each.records);
        }
    }
}

// A long list, cut into a few pieces to a great many, where what is sought as a
// record's beginning is also inside records (steps that begin with the same key) or,
// when the first record begins with no key, inside strings.
TEST(ListVersion, TheRecordsOfALongListAreFoundInAnyNumberOfPieces)
{
    const std::string holds[] = {
        R"(},{)", R"(\"},{\")", R"(\\)", R"(\\\"},{)", R"([{\"x\":1},{)", R"(]}],[{)", R"(},{\"id\":\")",
    };
    for (const std::string first : {"", "{}"}) {
        std::vector<std::string> records;
        if (!first.empty())
            records.push_back(first);
        for (int i = 0; i < 300; ++i) {
            const std::string& held = holds[i % std::size(holds)];
            records.push_back(R"({"id":"r)" + std::to_string(i) + R"(","title":")" + held +
                              R"(","steps":[{"id":"s"},{"id":")" + held + R"("},{"id":[{"id":1},{"id":2}]}],"n":)" +
                              std::to_string(i) + "}");
        }
        std::string text = "[";
        for (const std::string& record : records)
            text += (text.size() > 1 ? "," : "") + record;
        text += "]";
        for (std::size_t parts = 1; parts <= 64; ++parts) {
            SCOPED_TRACE(first + " in " + std::to_string(parts));
            EXPECT_EQ(records_found(text, parts), records);
        }
    }
}

// Two devices of one user: this one lists, keeping its last answer; the
// other writes to the server. A signed-in list takes its version after its
// exchange: asked directly, or within the page's deadline (the exchange then
// runs on the pool and hands its answer over).
class SignedInHome {
public:
    SignedInHome(bool v2, bool within_deadline)
    {
        fake_sockets::serve_sync_v2_writes_with_object(server);
        // As in the program: a change of user empties the server's task list kept in memory.
        here.backend().user_caches().add(tasks_store::clear_remote_tasks_cache);
        tasks_store::clear_remote_tasks_cache();
        here.sync_v2(v2);
        there.sync_v2(v2);
        if (within_deadline)
            here.state().manage(std::make_shared<sync_collection::ListDeadline>(pool.get_executor(), 10min));
        send_what_changed(here);
        store(here, "task_save", {{"task", task("a", "first", 100)}});
        store(here, "task_save", {{"task", task("b", "second", 200)}});
        EXPECT_EQ(there.ok("tasks_list").size(), 2u);
    }

    fake_backend::FakeBackend server;
    std::string user = server.add_account("ada@example.com", "secret-password");
    Device here{server, user};
    Device there{server, user};
    boost::asio::thread_pool pool{1};
};

struct SignedInCase {
    const char* name;
    std::function<void(SignedInHome&)> change;
    bool unchanged_legacy;
    bool unchanged_v2;
};

TEST(ListVersion, ASignedInListIsUnchangedOnlyWhileNeitherTheStoreNorTheServersSideHasMoved)
{
    const SignedInCase cases[] = {
        {"the server has nothing new", [](SignedInHome&) {}, true, true},
        {"another collection saved",
         [](SignedInHome& home) {
             store(home.here, "category_save", {{"category", category("home")}});
         },
         true, true},
        {"a task saved here",
         [](SignedInHome& home) {
             store(home.here, "task_save", {{"task", task("c", "third", 300)}});
         },
         false, false},
        {"a task edited on the other device",
         [](SignedInHome& home) {
             store(home.there, "task_save", {{"task", task("a", "edited there", 400)}});
         },
         false, false},
        {"a task deleted on the other device",
         [](SignedInHome& home) {
             store(home.there, "task_delete", {{"id", "a"}});
         },
         false, false},
        {"a task added on the other device",
         [](SignedInHome& home) {
             store(home.there, "task_save", {{"task", task("d", "from there", 500)}});
         },
         false, false},
        {"a row written by another process",
         [](SignedInHome& home) {
             write_elsewhere(home.here, "UPDATE sync_objects SET updated_at = updated_at + 1 WHERE object_id = 'b'",
                             home.user);
         },
         false, false},
        // A legacy list then merges the server's list kept from the last fetch,
        // which its version tells apart from one fetched; in sync v2 the
        // answer is the store, as before.
        {"the server unreachable", [](SignedInHome& home) { home.server.fail_next("/v1/", 503, 1000, "maintenance"); },
         false, true},
        {"signed out since",
         [](SignedInHome& home) { ASSERT_TRUE(backend_auth::clear_backend_session(home.here.backend())); }, false,
         false},
    };
    for (bool v2 : {false, true}) {
        for (bool within_deadline : {false, true}) {
            for (const auto& each : cases) {
                SCOPED_TRACE(fmt::format("{}, {}{}", each.name, v2 ? "sync v2" : "legacy",
                                         within_deadline ? ", within the deadline" : ""));
                SignedInHome home(v2, within_deadline);
                const json::Value first = versioned_list(home.here, "");
                ASSERT_TRUE(first.is_object() && first.contains("version")) << first.dump();
                const std::string version = first.at("version").get<std::string>();
                EXPECT_EQ(first.at("records"), home.here.ok("tasks_list"));

                each.change(home);
                const json::Value second = versioned_list(home.here, version);
                if (v2 ? each.unchanged_v2 : each.unchanged_legacy) {
                    EXPECT_EQ(second, json::Value({{"version", version}, {"unchanged", true}}));
                } else {
                    ASSERT_FALSE(second.is_object() && second.contains("unchanged")) << second.dump();
                    if (second.is_object()) {
                        EXPECT_NE(second.at("version"), version);
                    }
                    EXPECT_EQ(read_as_page(second, first.at("records")), home.here.ok("tasks_list"));
                }
                home.server.clear_faults();
            }
        }
    }
}

// A local task the server no longer lists, written within the last minute,
// is kept by the legacy list for now and taken for deleted elsewhere once
// older: an answer that the clock alone would change gets no version.
TEST(ListVersion, ALegacyListThatMayStillPruneWhatTheServerNoLongerListsGetsNoVersion)
{
    SignedInHome home(false, false);
    const std::int64_t now = local_store::now_epoch_ms();
    store(home.here, "task_save", {{"task", task("fresh", "just written", now)}});
    (void)home.there.ids("tasks_list");
    store(home.there, "task_delete", {{"id", "fresh"}});
    for (int list = 0; list < 2; ++list) {
        SCOPED_TRACE(list);
        const json::Value answer = versioned_list(home.here, "");
        ASSERT_TRUE(answer.is_array()) << answer.dump();
        EXPECT_EQ(answer, home.here.ok("tasks_list"));
        EXPECT_TRUE(std::ranges::any_of(answer, [](const json::Value& t) { return t.at("id") == "fresh"; }));
    }
}

// A collection whose list ends in a step of its own (notifications prune the
// read ones) is never "unchanged" signed in.
static_assert(tasks_store::Tasks::answers_unchanged_signed_in);
static_assert(
    !sync_collection::SyncedCollection<notifications_store::NotificationsPolicy>::answers_unchanged_signed_in);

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
