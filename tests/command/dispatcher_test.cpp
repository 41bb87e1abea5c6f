/*
 * Drives the command dispatcher from an invocation to its answer, with fakes in place of the
 * windows and the main thread. Small command bodies are registered in one table, and each test
 * sends calls by name with JSON arguments. Sync bodies answer during the dispatch, while async
 * ones run on a thread pool and post their answer to a queue that the test must run itself. The
 * tests cover name lookup, argument reading, injected parameters, failures and replies of
 * ready-written text.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <optional>
#include <thread>
#include <vector>

#include "command/dispatcher.hpp"
#include "platform/desktop/bridge.hpp"
#include "platform/fake/fake_services.hpp"
#include "platform/fake/fake_windows.hpp"

namespace {

using command::CommandResult;
using command::Execution;

// Holds the reply in two forms: the value for simple comparisons, and the reply as received for
// tests that must know whether it was still text.
struct Answer {
    bool ok = false;
    json::Value value;
    std::optional<platform::Reply> reply;  // as the bridge received it
};

Answer answer_of(bool ok, platform::Reply reply)
{
    // The value is taken before the reply is moved into the result; the other order would read a
    // moved-from reply.
    json::Value value = reply;
    return {ok, std::move(value), std::move(reply)};
}

// Managed state is looked up by type, and this type's name is part of an expected error text
// below, so renaming it breaks that test.
struct Counter {
    std::atomic<int> value{0};
};

// Written by the body of nothing() and read by the test only once the answer has arrived, when the
// write is done.
std::thread::id body_thread;
// Points to a latch on the test's stack, so it must be set before meet() is dispatched and the
// latch must outlive both calls.
std::latch* rendezvous = nullptr;

CommandResult echo_text(std::string text) { return json::Value(text); }
CommandResult add(std::int64_t a, std::int64_t b) { return json::Value(a + b); }
CommandResult nothing()
{
    body_thread = std::this_thread::get_id();
    return json::Value();
}
CommandResult fails() { return std::unexpected(std::string("the body's own error")); }
// Answers a word for an empty argument, so that it can't be confused with any number passed in.
CommandResult optional_limit(std::optional<std::int64_t> limit)
{
    return limit ? json::Value(*limit) : json::Value("none");
}
// Indexing into a JSON string throws, because only arrays have elements by position; this is the
// exception the dispatcher has to catch.
CommandResult throws(std::int64_t) { return json::Value("text").at(5); }
CommandResult window_label(command::CallingWindow window) { return json::Value(window.label); }
CommandResult count(command::State<Counter> counter) { return json::Value(++counter->value); }
// Finishes only when two calls are running at once.
CommandResult meet()
{
    // Blocks until the latch reaches zero. If the pool ran one call at a time, the first would
    // wait here for a second that never starts.
    rendezvous->arrive_and_wait();
    return json::Value("met");
}
// Keys out of byte order and a non-ASCII string: written text must reach the page
// exactly as the body wrote it.
constexpr const char* written_list = R"([{"id":"b","title":"Ünïcode","done":false},{"id":"a"}])";
command::TextResult written() { return json::Text{written_list}; }
// Sends one piece ahead where the caller takes pieces; answers whether it could.
CommandResult piece_ahead(command::Pieces pieces) { return json::Value(pieces.sink && pieces.sink->send("[1]")); }

// Records the pieces a body sends ahead and accepts each one, so a test can compare them
// afterwards.
struct HeldPieces final : platform::AnswerPieces {
    bool send(std::string piece) override
    {
        sent.push_back(std::move(piece));
        return true;
    }
    void join_into(std::string) override { }
    std::vector<std::string> sent;
};
command::TextResult written_fails() { return std::unexpected(std::string("the list failed")); }
command::TextResult written_throws(std::int64_t) { return json::Text{json::Value("text").at(5).dump()}; }

class DispatcherTest : public testing::Test {
protected:
    // The strings after each function are the JSON keys of its arguments, in parameter order.
    // Parameters of type CallingWindow, State and Pieces get no key, since the dispatcher supplies
    // them and not the page. The same body can stand under two names, as nothing() does, to
    // compare sync with async.
    DispatcherTest()
        : app_{&windows_, &opener_, &events_, &main_thread_, &state_}
        , dispatcher_(
              {
                  command::entry("echo_text_sync", Execution::sync, &echo_text, "text"),
                  command::entry("add_numbers_async", Execution::async, &add, "first", "second"),
                  command::entry("nothing_sync", Execution::sync, &nothing),
                  command::entry("nothing_async", Execution::async, &nothing),
                  command::entry("failing_command", Execution::sync, &fails),
                  command::entry("optional_limit", Execution::sync, &optional_limit, "limit"),
                  command::entry("window_label", Execution::sync, &window_label),
                  command::entry("throwing_sync", Execution::sync, &throws, "n"),
                  command::entry("throwing_async", Execution::async, &throws, "n"),
                  command::entry("count_calls", Execution::sync, &count),
                  command::entry("meet_in_pool", Execution::async, &meet),
                  command::entry("written_sync", Execution::sync, &written),
                  command::entry("written_async", Execution::async, &written),
                  command::entry("written_fails", Execution::async, &written_fails),
                  command::entry("written_throws", Execution::async, &written_throws, "n"),
                  command::entry("piece_ahead", Execution::async, &piece_ahead),
              },
              app_, pool_)
    {
    }

    // Routes one call from window "main" and returns its answer once it arrived on the
    // "main thread" (the queue the test runs).
    Answer call(std::string name, json::Value args = json::Value::object())
    {
        std::optional<Answer> answer;
        platform::Invocation invocation{std::move(name), std::move(args), "main", [&](bool ok, platform::Reply reply) {
                                            answer = answer_of(ok, std::move(reply));
                                        }};
        command::route_invocation(dispatcher_, services_, std::move(invocation));
        // A sync body has answered by now. Only when no answer is there does the test run one
        // queued task, which is where an async answer arrives.
        if (!answer) {
            EXPECT_TRUE(main_thread_.run(1));
        }
        EXPECT_TRUE(answer.has_value());
        // Without an answer the check above has already failed the test, and a default Answer is
        // returned so that the caller doesn't read an empty optional.
        return answer.value_or(Answer{});
    }

    // Members are built in the order declared: the fakes, the state and the pool come before app_
    // and the two dispatchers, which take them in their constructors. Keep that order when adding
    // a member.
    platform::FakeWindows windows_;
    platform::FakeOpener opener_;
    platform::RecordingEvents events_;
    platform::QueuedMainThread main_thread_;
    command::ManagedState state_;
    boost::asio::thread_pool pool_{4};
    command::AppHandle app_;
    command::Dispatcher dispatcher_;
    // Has an empty table, so a name missing from dispatcher_ is found nowhere and the call gets
    // the "not found" answer.
    command::Dispatcher services_{{}, app_, pool_};
};

TEST_F(DispatcherTest, UnknownNamesAnswerNotFoundWithTheNameAsSent)
{
    // Names must match exactly: another case, a space at either end, a shortened or lengthened
    // name and a "plugin:" prefix all miss. The name is repeated untrimmed in the answer, so
    // "echo_text_sync " keeps its trailing space there.
    for (std::string name : {"ECHO_TEXT_SYNC", "echo_text_sync ", " echo_text_sync", "echo_text", "echo_text_sync_x",
                             "", "a", "plugin:app|version", "plugin:echo_text_sync"}) {
        Answer answer = call(name);
        EXPECT_FALSE(answer.ok) << name;
        EXPECT_EQ(answer.value, "Command " + name + " not found");
    }
}

TEST_F(DispatcherTest, UnknownNameLeavesInvocationToTheCaller)
{
    platform::Invocation invocation{"no_such_command", json::Value::object(), "main", [](bool, json::Value) {}};
    // A miss returns false and moves nothing out of the invocation. Its name and its callback are
    // still there, so the caller can offer it elsewhere or answer it.
    EXPECT_FALSE(dispatcher_.dispatch(invocation));
    EXPECT_EQ(invocation.command, "no_such_command");
    EXPECT_TRUE(invocation.respond);
}

TEST_F(DispatcherTest, ArgumentsAreReadByKeyAndExtraKeysIgnored)
{
    Answer answer = call("echo_text_sync", {{"text", "hello"}, {"mode", "ignored"}});
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, "hello");
    EXPECT_EQ(call("add_numbers_async", {{"first", 2}, {"second", 40}}).value, 42);
}

TEST_F(DispatcherTest, MissingAndUnreadableArgumentsAnswerTheInvalidArgsText)
{
    // The error names the argument and the command, then the reason: a missing key, or the type
    // found against the type expected. In the add_numbers_async case `first` is readable, so the
    // message is about `second`.
    struct Case {
        std::string command;
        json::Value args;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"echo_text_sync", json::Value::object(),
         "invalid args `text` for command `echo_text_sync`: command echo_text_sync missing required key text"},
        {"echo_text_sync",
         {{"text", nullptr}},
         "invalid args `text` for command `echo_text_sync`: invalid type: null, expected a string"},
        {"echo_text_sync",
         {{"text", 5}},
         "invalid args `text` for command `echo_text_sync`: invalid type: integer `5`, expected a string"},
        {"add_numbers_async",
         {{"first", 1}},
         "invalid args `second` for command `add_numbers_async`: command add_numbers_async missing required key "
         "second"},
        {"optional_limit",
         {{"limit", "ten"}},
         "invalid args `limit` for command `optional_limit`: invalid type: string \"ten\", expected i64"},
    };
    for (const Case& c : cases) {
        Answer answer = call(c.command, c.args);
        EXPECT_FALSE(answer.ok) << c.command;
        EXPECT_EQ(answer.value, c.expected);
    }
}

TEST_F(DispatcherTest, FirstUnresolvedArgumentWinsAndTheBodyDoesNotRun)
{
    // Both arguments are bad here: `first` is a string and `second` is absent. Arguments are read
    // in parameter order, so only `first` is reported.
    Answer answer = call("add_numbers_async", {{"first", "x"}});
    EXPECT_FALSE(answer.ok);
    EXPECT_TRUE(answer.value.get<std::string>().starts_with("invalid args `first` for command `add_numbers_async`"));
}

TEST_F(DispatcherTest, OptionalArgumentsTakeAbsentAndNullAsEmpty)
{
    EXPECT_EQ(call("optional_limit").value, "none");
    EXPECT_EQ(call("optional_limit", {{"limit", nullptr}}).value, "none");
    EXPECT_EQ(call("optional_limit", {{"limit", 7}}).value, 7);
}

TEST_F(DispatcherTest, NullResultAndBodyErrorsReachThePageUnchanged)
{
    // A null result is still a success, so the page has to tell it from a failure by the ok flag
    // and not by the value.
    Answer nothing_answer = call("nothing_sync");
    EXPECT_TRUE(nothing_answer.ok);
    EXPECT_TRUE(nothing_answer.value.is_null());
    Answer failure = call("failing_command");
    EXPECT_FALSE(failure.ok);
    EXPECT_EQ(failure.value, "the body's own error");
}

TEST_F(DispatcherTest, ABodyThatThrowsAnswersAnErrorInsteadOfEndingTheProcess)
{
    // The async case matters most: an exception that escaped a pool thread would terminate the
    // whole process.
    for (std::string name : {"throwing_sync", "throwing_async"}) {
        Answer answer = call(name, {{"n", 1}});
        EXPECT_FALSE(answer.ok);
        EXPECT_TRUE(answer.value.get<std::string>().starts_with("command " + name + " failed: ")) << answer.value;
    }
    EXPECT_TRUE(call("nothing_async").ok);  // the pool still works
}

TEST_F(DispatcherTest, SyncBodiesAnswerInsideTheCallAsyncOnesFromThePool)
{
    std::optional<Answer> answer;
    platform::Invocation sync_call{"nothing_sync", json::Value::object(), "main",
                                   [&](bool ok, platform::Reply reply) { answer = answer_of(ok, std::move(reply)); }};
    ASSERT_TRUE(dispatcher_.dispatch(sync_call));
    // The queue has not been run yet, so an answer here can only have come from inside dispatch().
    EXPECT_TRUE(answer.has_value());
    EXPECT_EQ(body_thread, std::this_thread::get_id());

    // Cleared so that the checks on the async call can't pass on the answer left by the sync one.
    answer.reset();
    platform::Invocation async_call{"nothing_async", json::Value::object(), "main",
                                    [&](bool ok, platform::Reply reply) { answer = answer_of(ok, std::move(reply)); }};
    ASSERT_TRUE(dispatcher_.dispatch(async_call));
    ASSERT_TRUE(main_thread_.run(1));  // the answer is posted back to the main thread
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->ok);
    EXPECT_NE(body_thread, std::this_thread::get_id());
}

TEST_F(DispatcherTest, TwoAsyncCallsRunAtOnceAndBothAnswer)
{
    // Each body waits for the other, so two answers prove that the calls overlapped.
    std::latch both(2);
    rendezvous = &both;
    std::vector<Answer> answers;
    for (int i = 0; i < 2; ++i) {
        platform::Invocation invocation{
            "meet_in_pool", json::Value::object(), "main",
            [&](bool ok, platform::Reply reply) { answers.push_back(answer_of(ok, std::move(reply))); }};
        ASSERT_TRUE(dispatcher_.dispatch(invocation));
    }
    // Both callbacks run here, on the test's thread, one after the other; that is why they can
    // append to the vector without a lock.
    ASSERT_TRUE(main_thread_.run(2));
    ASSERT_EQ(answers.size(), 2u);
    for (const Answer& answer : answers)
        EXPECT_EQ(answer.value, "met");
}

TEST_F(DispatcherTest, ABodySendsPiecesAheadOnlyToACallerThatTakesThem)
{
    // With no sink the body gets a null pointer, answers false and sends nothing. With one it
    // answers true and the sink holds "[1]". So `takes` is also the expected value.
    for (bool takes : {false, true}) {
        SCOPED_TRACE(takes);
        auto held = std::make_shared<HeldPieces>();
        std::optional<Answer> answer;
        platform::Invocation invocation{
            "piece_ahead", json::Value::object(), "main",
            [&](bool ok, platform::Reply reply) { answer = answer_of(ok, std::move(reply)); }, takes ? held : nullptr};
        ASSERT_TRUE(dispatcher_.dispatch(invocation));
        ASSERT_TRUE(main_thread_.run(1));
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->value, takes);
        EXPECT_EQ(held->sent, takes ? std::vector<std::string>{"[1]"} : std::vector<std::string>{});
    }
}

TEST_F(DispatcherTest, CallingWindowComesFromTheBridgeNotTheArguments)
{
    // The arguments claim to come from "quick", but the label is taken from the invocation, which
    // says "main". A page can't pass itself off as another window through its arguments.
    Answer answer = call("window_label", {{"window", "quick"}, {"label", "quick"}});
    EXPECT_EQ(answer.value, "main");
}

TEST_F(DispatcherTest, ManagedStateIsResolvedByTypeOrTheCallFails)
{
    // Nothing is registered yet, so the call fails with the missing type's name. After
    // registration the counts 1 and 2 show that both calls got the same object.
    Answer missing = call("count_calls");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.value,
              "command count_calls needs the managed state (anonymous namespace)::Counter, which is not registered");
    state_.manage(std::make_shared<Counter>());
    EXPECT_EQ(call("count_calls").value, 1);
    EXPECT_EQ(call("count_calls").value, 2);
}

TEST_F(DispatcherTest, WrittenTextRepliesPassUnchangedFromSyncAndAsyncBodies)
{
    for (std::string name : {"written_sync", "written_async"}) {
        Answer answer = call(name);
        ASSERT_TRUE(answer.ok) << name;
        // A reply that had been parsed and written again could come back with its keys in another
        // order, so the test first checks that it is still text and then compares it byte by byte.
        ASSERT_TRUE(answer.reply && answer.reply->text()) << name << ": the text was turned into a value on the way";
        EXPECT_EQ(answer.reply->text()->text, written_list) << name;
        EXPECT_EQ(answer.value, json::Value::parse(written_list)) << name << ": callers that read it get the same list";
    }
}

TEST_F(DispatcherTest, TextBodiesFailLikeValueBodies)
{
    // Three ways to fail, in turn: the body returns an error, the body throws, and the argument
    // can't be read. Each gives the same kind of message as for a body that returns a value.
    Answer failure = call("written_fails");
    EXPECT_FALSE(failure.ok);
    EXPECT_EQ(failure.value, "the list failed");
    Answer thrown = call("written_throws", {{"n", 1}});
    EXPECT_FALSE(thrown.ok);
    EXPECT_TRUE(thrown.value.get<std::string>().starts_with("command written_throws failed: ")) << thrown.value;
    Answer unread = call("written_throws", {{"n", "one"}});
    EXPECT_FALSE(unread.ok);
    EXPECT_TRUE(unread.value.get<std::string>().starts_with("invalid args `n` for command `written_throws`"));
}

TEST_F(DispatcherTest, WrittenTextReachesThePageAsItStands)
{
    Answer answer = call("written_async");
    ASSERT_TRUE(answer.reply);
    // page_text() is read only after this step, which makes the reply ready for the page; for
    // valid text it changes nothing.
    answer.reply->prepare_for_page();
    EXPECT_EQ(answer.reply->page_text(), written_list);
    // A stray invalid byte is replaced, as it is in value replies, rather than
    // handed to the page.
    platform::Reply stray(json::Text{"[\"a\xFFz\"]"});
    stray.prepare_for_page();
    EXPECT_EQ(stray.page_text(), "[\"a\xEF\xBF\xBDz\"]");
    // The same bad byte inside a value must give the same page text as the written one, so a page
    // can't tell the two kinds of reply apart.
    platform::Reply value(json::Value::array({"a\xFFz"}));
    value.prepare_for_page();
    EXPECT_EQ(stray.page_text(), value.page_text());
}

TEST(DispatcherTableDeathTest, ANameTwiceStopsTheProcess)
{
    // The entries differ in execution and share only the name, which is enough to be refused. The
    // constructor ends the process, so no call is made and an empty AppHandle will do.
    auto build = [] {
        boost::asio::thread_pool pool(1);
        command::Dispatcher twice({command::entry("nothing_sync", Execution::sync, &nothing),
                                   command::entry("nothing_sync", Execution::async, &nothing)},
                                  command::AppHandle{}, pool);
    };
    // The child runs the test afresh rather than as a bare fork: a fork taken while a thread is still
    // starting can leave the child holding a lock nobody will release, and the test then hangs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(build(), "command nothing_sync is in the command table twice");
}

}  // namespace
