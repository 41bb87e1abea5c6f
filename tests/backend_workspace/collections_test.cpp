/*
 * Reads and writes workspace objects through a signed-in session and checks both what the caller
 * gets and what the fake server recorded. The fixture signs in before each test, and the calls
 * take their session from run_session(). Objects are seeded straight into the server, while
 * unusual answers come from a replaced route, which stays, or from fail_next, whose faults are
 * used up in the order they were queued. The cases go from whole collections to single objects, a
 * batch import and the write that depends on the server copy being unchanged.
 */
#include "backend_auth/backend_fixture.hpp"
#include "backend_workspace/collections.hpp"
#include "backend_workspace/conditional_put.hpp"
#include "json/write.hpp"

namespace {

using namespace local_store;
using backend_test::BackendFixture;

// The smallest record the collection code can read and write.
struct Item {
    std::string id;
    std::int64_t updatedAt = 0;

    // Only id is required. {"id":"x"} therefore parses with updatedAt 0, while {"name":"no id"}
    // fails; the refusal test relies on both.
    static constexpr auto json_form =
        json::record<Item>("Item", json::required("id", &Item::id), json::defaulted("updatedAt", &Item::updatedAt));
};

class CollectionsTest : public BackendFixture {
protected:
    // The base set-up has to run first, so that there is a backend to sign in to.
    void SetUp() override
    {
        BackendFixture::SetUp();
        session = signed_in();
    }

    auto fetch(std::string_view collection)
    {
        return backend_workspace::fetch_workspace_collection<Item>(run_session(), collection);
    }

    // Gives the collection a standing answer, good for any number of requests. The values are
    // captured by copy because the handler runs after this function has returned.
    void answer_collection(unsigned status, std::string body)
    {
        server.route("GET", "/v1/workspace/flashcardCards", [status, body](const auto&, const auto&) {
            return fake_backend::Reply{status, body};
        });
    }

    fake_backend::Session session;
};

TEST_F(CollectionsTest, ReadsEveryRecordInServerOrder)
{
    // "b" is stored before "a", so a client that sorted by id would fail the check on the first
    // item.
    server.put_object(session.user_id, "note_folders", "b", {{"id", "b"}, {"updatedAt", 2}});
    server.put_object(session.user_id, "note_folders", "a", {{"id", "a"}, {"updatedAt", 1}});
    auto items = fetch("note_folders");
    ASSERT_TRUE(items) << items.error();
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].id, "b");
    EXPECT_EQ(server.requests().back().path, "/v1/workspace/note_folders");
    // A collection with nothing in it is a success with no items, not an error.
    EXPECT_EQ(fetch("flashcardCards")->size(), 0u);
}

TEST_F(CollectionsTest, AnythingButOneArrayOfRecordsIsRefusedWhole)
{
    // Whitespace around the array is accepted.
    answer_collection(200, " [ {\"id\":\"x\"}, {\"id\":\"x\"} ]\n");
    EXPECT_EQ(fetch("flashcardCards")->size(), 2u);  // duplicates kept, in order
    server.clear_requests();
    // Each body is valid HTTP but not one array of records: nothing, null, an object, a string,
    // trailing text, a byte order mark. In the last, two good records come before a bad one and
    // are not returned either.
    for (std::string body : {"", "null", R"({"items":[]})", R"("text")", "[] x", "\xEF\xBB\xBF[]",
                             R"([{"id":"1"},{"id":"2"},{"name":"no id"}])"}) {
        // Despite its name, fail_next with status 200 just swaps the body of the next answer.
        server.fail_next("/v1/workspace/flashcardCards", 200, 1, body);
        EXPECT_EQ(fetch("flashcardCards").error(), "error decoding response body") << body;
    }
    // The status is judged before the body: a well-formed array under a 404 is quoted in the error
    // and not read as items.
    server.fail_next("/v1/workspace/flashcardCards", 404, 1, R"([{"id":"1"}])");
    EXPECT_EQ(fetch("flashcardCards").error(), R"(Backend request failed with status 404 Not Found: [{"id":"1"}])");
}

TEST_F(CollectionsTest, WritesAndDeletesSingleObjects)
{
    // A string is sent as ready-made JSON; further down an Item is passed instead and is turned
    // into JSON by the call.
    ASSERT_TRUE(
        backend_workspace::put_workspace_object(run_session(), "finance", "root", std::string(R"({"accounts":[]})")));
    auto sent = server.requests().back();
    EXPECT_EQ(sent.method, "PUT");
    EXPECT_EQ(sent.path, "/v1/workspace/finance/root");
    EXPECT_FALSE(sent.header("x-zintra-sync"));
    EXPECT_EQ(server.object(session.user_id, "finance", "root")->data, json::Value::parse(R"({"accounts":[]})"));

    ASSERT_TRUE(backend_workspace::delete_workspace_object(run_session(), "finance", "root"));
    // A delete has no body, so no content type is announced.
    EXPECT_FALSE(server.requests().back().header("content-type"));
    // Deleting what is already gone is reported as an error and not passed over.
    EXPECT_EQ(backend_workspace::delete_workspace_object(run_session(), "finance", "root").error(),
              "Backend request failed with status 404 Not Found");

    // For the plain put a 409 is an error like any other status; only the conditional put below
    // treats it as a conflict.
    server.fail_next("/v1/workspace/tasks/t1", 409, 1, R"({"error":{"details":{}}})");
    EXPECT_EQ(backend_workspace::put_workspace_object(run_session(), "tasks", "t1", Item{"t1", 7}).error(),
              R"(Backend request failed with status 409 Conflict: {"error":{"details":{}}})");
    EXPECT_EQ(server.requests().back().body, R"({"id":"t1","updatedAt":7})");
}

TEST_F(CollectionsTest, OneTimeImportSendsObjectsInOrder)
{
    // The second id contains a quotation mark, which has to be escaped in the body and come back
    // intact as the stored id.
    backend_workspace::WorkspaceImportRequest request{
        {{"t1", json::to_value(Item{"t1", 3})}, {"t\"2", {{"id", "t\"2"}}}}};
    auto reply = backend_workspace::import_workspace_objects(run_session(), "tasks", request);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ((*reply)["imported"], 2);
    auto sent = server.requests().back();
    EXPECT_EQ(sent.path, "/v1/workspace/tasks/import");
    // The objects are sent as an array of id and data pairs, so they keep the order of the
    // request.
    EXPECT_EQ(sent.body, R"({"objects":[{"objectId":"t1","data":{"id":"t1","updatedAt":3}},)"
                         R"({"objectId":"t\"2","data":{"id":"t\"2"}}]})");
    EXPECT_TRUE(server.object(session.user_id, "tasks", "t\"2"));
}

// The result has two layers: an error when the call failed, otherwise an optional that is empty
// when the write was accepted and holds the server's copy when it was refused as a conflict.
TEST_F(CollectionsTest, ConditionalWriteCarriesItsBaseAndReturnsTheServerCopy)
{
    using backend_workspace::put_workspace_object_if_unchanged;
    server.put_object(session.user_id, "notes", "n1", {{"id", "n1"}, {"updatedAt", 42}, {"body", "server"}});

    // The base 42 equals the stamp stored above, so the write goes through and the server copy
    // moves to 50.
    auto saved = put_workspace_object_if_unchanged(run_session(), 42, "notes", "n1", R"({"id":"n1","updatedAt":50})");
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_FALSE(*saved);
    auto sent = server.requests().back();
    EXPECT_EQ(sent.header("x-base-updated-at"), "42");
    std::vector<std::string> names;
    // Host, Accept and Content-Length are left out; the rest must match in number and order.
    for (const auto& header : sent.headers)
        if (header.name != "Host" && header.name != "Accept" && header.name != "Content-Length")
            names.push_back(header.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Authorization", "x-zintra-client", "Content-Type", "x-base-updated-at"}));

    // The base -5 does not match the stored 50, so the server's copy comes back. The negative
    // number also shows that the header is written with its sign.
    auto conflict = put_workspace_object_if_unchanged(run_session(), -5, "notes", "n1", R"({"id":"n1"})");
    ASSERT_TRUE(conflict) << conflict.error();
    ASSERT_TRUE(*conflict);
    EXPECT_EQ((**conflict)["updatedAt"], 50);
    EXPECT_EQ(server.requests().back().header("x-base-updated-at"), "-5");

    // Without a base the header is left out altogether, not sent empty.
    ASSERT_TRUE(put_workspace_object_if_unchanged(run_session(), std::nullopt, "notes", "n1", R"({"id":"n1"})"));
    EXPECT_FALSE(server.requests().back().header("x-base-updated-at"));

    struct Case {
        unsigned status;
        std::string body;
        std::expected<std::optional<json::Value>, std::string> result;
    };
    // A 409 without error details is still a conflict: the optional holds a JSON null, which is
    // not the same as an empty optional. A 409 whose body is not JSON is an error, and 412 gets no
    // special treatment.
    for (const auto& [status, body, result] : std::vector<Case>{
             {409, R"({"message":"no error member"})", std::optional<json::Value>(nullptr)},
             {409, R"({"error":"text"})", std::optional<json::Value>(nullptr)},
             {409, "", std::unexpected("error decoding response body")},
             {204, "", std::optional<json::Value>()},
             {412, "", std::unexpected("Backend request failed with status 412 Precondition Failed")},
         }) {
        server.fail_next("/v1/workspace/notes/n1", status, 1, body);
        EXPECT_EQ(put_workspace_object_if_unchanged(run_session(), 1, "notes", "n1", "{}"), result) << status << body;
    }

    // The first send uses up the 401, and the resend after the renewal meets the 409, so a
    // conflict must be recognised on the second try too.
    server.fail_next("/v1/workspace/notes/n1", 401);
    server.fail_next("/v1/workspace/notes/n1", 409, 1, R"({"error":{"details":{"id":"n1"}}})");
    auto after_renewal = put_workspace_object_if_unchanged(run_session(), 1, "notes", "n1", "{}");
    ASSERT_TRUE(after_renewal && *after_renewal);
    // The copy handed back is the error.details member, not the whole body.
    EXPECT_EQ(**after_renewal, (json::Value{{"id", "n1"}}));
}

}  // namespace
