/*
 * Runs the AI commands against a fake backend over HTTP and compares the exact text they return
 * and the exact bodies they send. Each test sets the service's replies by path, invokes a command
 * through a signed-in device, then looks at the reply text and the recorded requests. The
 * expectations cover default values, dropped keys, strict decoding, session renewal and the size
 * limit. Requests pile up in the server during a test, so checks by index or count depend on what
 * was sent before them.
 */
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "ai_calls/commands.hpp"
#include "devices/collection_device.hpp"

namespace {

class AiCallsTest : public ::testing::Test {
protected:
    // Building the device may already have sent requests. Clearing them here lets the tests count
    // and index from their own first request.
    AiCallsTest() { server.clear_requests(); }

    // The service answers `path` with this status and body until told otherwise.
    void answer(const std::string& method, const std::string& path, unsigned status, std::string body)
    {
        // The lock is shared with the route handler, which reads the table while answering a
        // request.
        std::lock_guard lock(mutex);
        // A path is routed once and the handler looks its reply up at each request, so calling
        // this again just swaps the reply. The table is keyed by path alone: a second method on
        // the same path would get no route of its own.
        if (!replies.contains(path))
            server.route(method, path, [this, path](const auto&, const auto& user) {
                if (!user)
                    return fake_backend::Reply{401, R"({"error":{"message":"Unauthorized"}})", "application/json"};
                std::lock_guard lock(mutex);
                return replies.at(path);
            });
        replies[path] = fake_backend::Reply{status, std::move(body), "application/json"};
    }

    // Folds success and failure into one string, so a table of cases can hold either as its
    // expected text.
    std::string reply_text(std::string_view command, const json::Value& args = json::Value::object())
    {
        auto reply = device.invoke_text(command, args);
        return reply ? *reply : "error: " + reply.error();
    }

    std::string sent_body() { return server.requests().back().body; }

    // The order of these members matters. The handlers use the mutex and the replies, which are
    // therefore declared before the server and destroyed after it. The account needs the server,
    // and the device needs both.
    std::mutex mutex;
    std::map<std::string, fake_backend::Reply> replies;
    fake_backend::FakeBackend server;
    std::string user = server.add_account("ada@example.com", "secret-password");
    devices::CommandDevice device{ai_calls::commands(), server, user};
};

TEST_F(AiCallsTest, DayBriefingForwardsTheKnownKeysAndWritesEveryReplyKey)
{
    // The reply has an unknown key and a null refKind, both of which vanish from the result. It
    // lacks cached and facts, which come back filled with defaults. The negative generatedAt
    // passes unchanged.
    answer("POST", "/v1/ai/day-briefing", 200,
           R"({"date":"2026-12-18","text":"Hi","source":"cache","generatedAt":-5,"extra":1,)"
           R"("callouts":[{"kind":"task","text":"Call","refKind":null}]})");
    // An empty weatherLocation is a value and is forwarded, while the null utcOffsetMinutes and
    // the unknown key are left out. Missing lists are sent as empty arrays.
    json::Value request = {{"date", "2026-12-18"}, {"timezone", "Europe/Oslo"}, {"localTime", "08:00"},
                           {"profileName", "Ada"}, {"weatherLocation", ""},     {"utcOffsetMinutes", nullptr},
                           {"unknown", true}};
    EXPECT_EQ(reply_text("ai_day_briefing", {{"request", request}}),
              R"({"date":"2026-12-18","text":"Hi","source":"cache","generatedAt":-5,"cached":false,)"
              R"("callouts":[{"kind":"task","text":"Call"}],"facts":{"tasksDueToday":0,"tasksOverdue":0,)"
              R"("topTasks":[],"habitsDueToday":0,"habitsDoneToday":0,"eventsToday":[],"focusBlocks":[],)"
              R"("upcomingCharges":[],"weather":null,"unreadEmails":null}})");
    EXPECT_EQ(sent_body(), R"({"date":"2026-12-18","timezone":"Europe/Oslo","localTime":"08:00","profileName":"Ada",)"
                           R"("tasks":[],"overloadWarnings":[],"weatherLocation":""})");

    // A fractional offset is refused while the arguments are read, so the request count below
    // stays at one.
    request["utcOffsetMinutes"] = 90.5;
    auto refused = device.invoke("ai_day_briefing", {{"request", request}});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("invalid args `request` for command `ai_day_briefing`"), std::string::npos);
    EXPECT_EQ(server.count("POST", "/v1/ai/day-briefing"), 1u);
}

TEST_F(AiCallsTest, RepliesAreReadStrictly)
{
    struct Case {
        std::string command;
        json::Value args;
        std::string path;
        std::string reply;
        std::string expected;
    };
    const json::Value energy = {{"request", {{"title", "  "}}}};
    // The two nulls are treated differently: source is sent as null, count is left out.
    const json::Value cards = {{"request", {{"source", nullptr}, {"count", nullptr}, {"includeDeck", true}}}};
    const std::string decoding = "error: error decoding response body";
    // The order of the cases matters, because the checks after the loop find requests by case
    // index. An object may also be given as an array of its fields, and space after the value is
    // fine, but other trailing text is a decoding error. The memory and profile texts are not
    // parsed: they come back as one JSON string, with a byte that is not UTF-8 turned into U+FFFD.
    const std::vector<Case> cases = {
        {"ai_infer_task_energy", energy, "/v1/ai/tasks/energy", R"({"energyLevel":"huge","x":[1]})",
         R"({"energyLevel":"huge"})"},
        {"ai_infer_task_energy", energy, "/v1/ai/tasks/energy", R"(["low"] )", R"({"energyLevel":"low"})"},
        {"ai_infer_task_energy", energy, "/v1/ai/tasks/energy", R"({"energyLevel":null})", decoding},
        {"ai_infer_task_energy", energy, "/v1/ai/tasks/energy", R"({"energyLevel":"low"} x)", decoding},
        {"ai_generate_flashcards", cards, "/v1/ai/flashcards/generate", R"({"cards":[{"front":"a","back":"b"}]})",
         R"({"deck":null,"cards":[{"front":"a","back":"b","hint":null,"example":null}]})"},
        {"ai_generate_flashcards", cards, "/v1/ai/flashcards/generate", R"({"deck":{"name":"D"}})",
         R"({"deck":{"name":"D","description":""},"cards":[]})"},
        {"user_profile_revise",
         {{"recentTurns", json::Value::array()}},
         "/v1/ai/user-profile/revise",
         R"({"changed":false,"generatedAt":7,"more":1})",
         "null"},
        {"user_profile_revise",
         {{"recentTurns", json::Value::array()}},
         "/v1/ai/user-profile/revise",
         R"({"changed":true,"generatedAt":1.5})",
         decoding},
        {"ai_models_list", json::Value::object(), "/v1/ai/models", R"( ["fast", "deep"] )", R"(["fast","deep"])"},
        {"ai_models_list", json::Value::object(), "/v1/ai/models", "plain words", decoding},
        {"ai_memory_get", json::Value::object(), "/v1/ai/memory", "{\"likes\":\"tea\xff\"}",
         "\"{\\\"likes\\\":\\\"tea\xEF\xBF\xBD\\\"}\""},
        {"user_profile_get", json::Value::object(), "/v1/ai/user-profile", "", R"("")"},
    };
    for (const auto& c : cases) {
        // The reading commands are the model list and those ending in _get; the other commands in
        // the table post.
        answer(c.command == "ai_models_list" || c.command.ends_with("_get") ? "GET" : "POST", c.path, 200, c.reply);
        EXPECT_EQ(reply_text(c.command, c.args), c.expected) << c.command << " " << c.reply;
    }
    EXPECT_EQ(server.requests().front().body, R"({"title":"  "})");
    auto sent_cards = server.requests();
    // Cases 0 to 3 infer energy, 4 and 5 make flashcards, 6 and 7 revise the profile. One request
    // per case makes 4 and 6 the first of their kind.
    EXPECT_EQ(sent_cards[4].body, R"({"source":null,"includeDeck":true})");
    EXPECT_EQ(sent_cards[6].body, R"({"recentTurns":[]})");
}

TEST_F(AiCallsTest, ForgettingIgnoresTheReplyBody)
{
    // An empty 204 and a 200 whose body is not JSON both count as success.
    answer("DELETE", "/v1/ai/memory", 204, "");
    answer("DELETE", "/v1/ai/user-profile", 200, "not json");
    EXPECT_EQ(reply_text("ai_memory_forget"), "null");
    EXPECT_EQ(reply_text("user_profile_forget"), "null");
    EXPECT_EQ(server.count("DELETE", "/v1/ai/memory"), 1u);
}

TEST_F(AiCallsTest, RefusalsAndSignOut)
{
    answer("POST", "/v1/ai/tasks/energy", 200, R"({"energyLevel":"low"})");
    const json::Value energy = {{"request", {{"title", "Write"}}}};

    // A body of nothing but white space adds no text after the status, while the 404 below shows a
    // real body following a colon.
    server.fail_next("/v1/ai/tasks/energy", 500, 1, " \n ");
    EXPECT_EQ(reply_text("ai_infer_task_energy", energy),
              "error: Backend request failed with status 500 Internal Server Error");
    server.fail_next("/v1/ai/models", 404, 1, "no models here");
    EXPECT_EQ(reply_text("ai_models_list"), "error: Backend request failed with status 404 Not Found: no models here");

    // One 401 makes the command renew the session and send again, and the caller sees just the
    // second reply.
    server.fail_next("/v1/ai/tasks/energy", 401, 1);
    EXPECT_EQ(reply_text("ai_infer_task_energy", energy), R"({"energyLevel":"low"})");

    server.clear_requests();
    // When the resent request is refused too, the command gives up: two requests, no third. The
    // session is gone afterwards, so the next command fails at the sign-in step.
    server.fail_next("/v1/ai/tasks/energy", 401, 2);
    EXPECT_EQ(reply_text("ai_infer_task_energy", energy), "error: Backend request failed with status 401 Unauthorized");
    EXPECT_EQ(server.count("POST", "/v1/ai/tasks/energy"), 2u);
    EXPECT_EQ(reply_text("user_profile_get"), "error: Sign in to cloud sync first");

    // Signed out as it is, the command still names the missing field, so arguments are read before
    // the session is asked for.
    auto refused = device.invoke("ai_infer_task_energy", {{"request", json::Value::object()}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "invalid args `request` for command `ai_infer_task_energy`: missing field `title`");
}

// A reply of 100 MiB is not taken whole and handed to the page.
TEST_F(AiCallsTest, AReplyOverTheSizeLimitIsRefusedWithOneText)
{
    answer("POST", "/v1/ai/tasks/energy", 200, R"({"energyLevel":"low"})");
    // The body is 104857600 bytes against a limit of 16777216, which is 16 MiB. The error names
    // the limit and the address, not the size that was sent.
    server.flood_body_next("/v1/ai/tasks/energy", 100ull * 1024 * 1024);
    EXPECT_EQ(reply_text("ai_infer_task_energy", {{"request", {{"title", "Write"}}}}),
              "error: response body over the size limit (16777216 bytes) for url (" + server.base_url() +
                  "/v1/ai/tasks/energy)");
}

}  // namespace
