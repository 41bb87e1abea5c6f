// The endpoint without sockets: the guard, the body and batch rules, the
// JSON-RPC replies and the tool catalogue, through handle_request.
#include <gtest/gtest.h>

#include "mcp_home.hpp"
#include "mcp_server/catalogue.hpp"
#include "mcp_server/endpoint.hpp"
#include "mcp_server/protocol.hpp"
#include "json/read.hpp"

namespace {

using loopback_http::Request;
using loopback_http::Response;
using mcp_server::handle_request;
using mcp_server::rpc_error;

constexpr std::string_view token = "tok-0123456789abcdefghijklmnopqrstuvwxyzABC";

class Endpoint : public ::testing::Test {
protected:
    Response post(std::string body, std::vector<loopback_http::Header> headers = {})
    {
        Request request;
        request.method = "POST";
        request.path = "/mcp";
        request.target = "/mcp";
        request.body = std::move(body);
        request.headers = std::move(headers);
        if (!request.header("Authorization"))
            request.headers.push_back({"Authorization", "Bearer " + std::string(token)});
        return handle_request(state, request);
    }
    json::Value rpc(std::string body)
    {
        auto response = post(std::move(body));
        EXPECT_EQ(response.status, 200u) << response.body;
        auto value = json::read_text<json::Value>(response.body);
        EXPECT_TRUE(value) << response.body;
        return value.value_or(json::Value());
    }

    mcp_test::McpHome home;
    mcp_server::RequestState state{home.app(), std::string(token)};
};

TEST_F(Endpoint, OriginsOfLoopbackPagesPassToTheTokenCheckAndOthersAreRefused)
{
    for (std::string origin : {"http://localhost:5173", "https://127.0.0.1", "http://[::1]:7377", "http://localhost:"})
        EXPECT_TRUE(mcp_server::is_loopback_origin(origin)) << origin;
    for (std::string origin : {"null", "", "http://LOCALHOST", "HTTP://localhost", "http://localhost.example",
                               "http://127.0.0.1:80a", "file://", "http://:8080"})
        EXPECT_FALSE(mcp_server::is_loopback_origin(origin)) << origin;

    // A page that knows the token is still refused, before the token is looked at.
    auto refused = post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})", {{"Origin", "https://evil.example"}});
    EXPECT_EQ(refused.status, 403u);
    EXPECT_EQ(refused.body, R"({"error":"requests carrying a web Origin are refused"})");
    // An Origin that is not plain text counts as absent.
    auto odd = post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})", {{"Origin", "http://\xc3\xa9vil"}});
    EXPECT_EQ(odd.status, 200u);
}

TEST_F(Endpoint, OnlyTheExactTokenAsABearerCredentialIsAccepted)
{
    const std::string exact(token);
    std::string last_differs = exact;
    last_differs.back() = 'D';
    for (const std::string& value : {"Bearer " + exact, "bEaReR " + exact, "Bearer   " + exact + " \t"})
        EXPECT_TRUE(mcp_server::carries_token(value, token)) << value;
    for (const std::string& value : {std::string("Bearer"), "Bearer" + exact, "Bearer\t" + exact, "Basic " + exact,
                                     "Bearer " + last_differs, "Bearer " + exact + "x", std::string("Bearer  ")})
        EXPECT_FALSE(mcp_server::carries_token(value, token)) << value;

    auto refused = post("{}", {{"Authorization", "Bearer wrong"}});
    EXPECT_EQ(refused.status, 401u);
    EXPECT_EQ(refused.body, "{\"error\":\"missing or invalid bearer token\",\"hint\":\"Copy the token from Zintra "
                            "\u2192 Settings \u2192 MCP server.\"}");
    ASSERT_EQ(refused.headers.size(), 1u);
    EXPECT_EQ(refused.headers[0].name, "WWW-Authenticate");
    Request no_token;
    no_token.method = "POST";
    no_token.path = "/mcp";
    EXPECT_EQ(handle_request(state, no_token).status, 401u);
}

TEST_F(Endpoint, FixedAnswersForOtherMethodsAndPathsNeedNoToken)
{
    auto answer = [&](std::string method, std::string path) {
        Request request;
        request.method = std::move(method);
        request.path = std::move(path);
        return handle_request(state, request);
    };
    EXPECT_EQ(answer("GET", "/mcp").status, 405u);
    EXPECT_EQ(answer("GET", "/mcp").body,
              R"({"error":"this server does not offer an SSE stream; POST JSON-RPC to this endpoint instead"})");
    EXPECT_EQ(answer("DELETE", "/mcp").body, R"({"error":"this server is stateless and issues no session id"})");
    EXPECT_EQ(answer("OPTIONS", "/mcp").status, 405u);
    EXPECT_EQ(answer("POST", "/mcp/").status, 404u);
    EXPECT_EQ(answer("GET", "/").body, R"({"error":"the Zintra MCP endpoint is /mcp"})");
    for (const auto& header : answer("OPTIONS", "/mcp").headers)
        EXPECT_FALSE(header.name.starts_with("Access-Control")) << header.name;
}

TEST_F(Endpoint, BodiesAndBatches)
{
    EXPECT_EQ(rpc("")["error"]["code"], -32700);
    EXPECT_EQ(rpc("[]"), rpc_error(nullptr, -32600, "empty batch"));
    EXPECT_EQ(rpc("null"), rpc_error(nullptr, -32600, "request must be a JSON object"));
    EXPECT_EQ(rpc("5"), rpc_error(nullptr, -32600, "request must be a JSON object"));
    // 127 levels are read, 128 are not.
    EXPECT_EQ(rpc(std::string(127, '[') + std::string(127, ']'))[0]["error"]["code"], -32600);
    EXPECT_EQ(rpc(std::string(128, '[') + std::string(128, ']'))["error"]["code"], -32700);

    auto notifications = post(R"([{"jsonrpc":"2.0","method":"notifications/initialized"},{"method":"ping"}])");
    EXPECT_EQ(notifications.status, 202u);
    EXPECT_EQ(notifications.body, "");
    auto mixed = rpc(R"([{"jsonrpc":"2.0","method":"notifications/initialized"},{"id":"a","method":"ping"}])");
    EXPECT_EQ(mixed, json::read_text<json::Value>(R"([{"id":"a","jsonrpc":"2.0","result":{}}])").value());

    auto bad = post("{\"id\":1,\"method\":\"ping\",\"x\":\"\xff\"}");
    EXPECT_EQ(bad.status, 400u);
    EXPECT_TRUE(bad.body.starts_with("Request body didn't contain valid UTF-8: ")) << bad.body;
}

TEST_F(Endpoint, MethodsAndTheirErrors)
{
    EXPECT_EQ(post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})").body, R"({"id":1,"jsonrpc":"2.0","result":{}})");
    EXPECT_EQ(rpc(R"({"id":null,"method":"ping"})")["id"], nullptr);
    EXPECT_EQ(rpc(R"({"id":"x","method":"notifications/initialized"})")["result"], nullptr);
    EXPECT_EQ(rpc(R"({"id":1,"method":"notifications"})")["error"]["code"], -32601);
    EXPECT_EQ(rpc(R"({"id":1,"method":"Initialize"})")["error"]["message"], "unsupported method: Initialize");
    EXPECT_EQ(rpc(R"({"id":7})"), rpc_error(7, -32600, "missing method"));
    EXPECT_EQ(post(R"({"jsonrpc":"2.0"})").status, 202u);
    EXPECT_EQ(rpc(R"({"id":1,"method":"tools/call","params":{"name":5}})")["error"]["message"], "missing tool name");
    EXPECT_EQ(rpc(R"({"id":1,"method":"tools/call","params":{"name":"Tasks_list"}})")["error"],
              json::read_text<json::Value>(R"({"code":-32601,"message":"unknown tool: Tasks_list"})").value());

    auto init = rpc(R"({"id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})")["result"];
    EXPECT_EQ(init["protocolVersion"], "2025-03-26");
    EXPECT_EQ(init["serverInfo"]["name"], "zintra");
    EXPECT_EQ(init["instructions"].get<std::string>().size(), 571u);
    EXPECT_EQ(
        rpc(R"({"id":1,"method":"initialize","params":{"protocolVersion":"1999-01-01"}})")["result"]["protocolVersion"],
        "2025-06-18");
    EXPECT_EQ(rpc(R"({"id":1,"method":"initialize"})")["result"]["capabilities"],
              json::read_text<json::Value>(R"({"tools":{"listChanged":false}})").value());

    // A tool's own failure is a successful reply carrying the error.
    auto failed = rpc(R"({"id":2,"method":"tools/call","params":{"name":"task_get","arguments":null}})");
    EXPECT_EQ(failed["result"],
              json::read_text<json::Value>(R"({"content":[{"text":"`id` is required","type":"text"}],"isError":true})")
                  .value());
}

// Each id comes back as the request wrote it; one that would come back as
// another number is refused, and the request does not run.
TEST_F(Endpoint, IdsComeBackAsWrittenOrAreRefused)
{
    const std::string refusal =
        R"({"error":{"code":-32600,"message":"the id must be a string, an integer of at most 64 bits or null"},)"
        R"("id":null,"jsonrpc":"2.0"})";
    struct Case {
        std::string id;
        bool echoed;
    };
    const std::vector<Case> cases = {
        {"18446744073709551615", true},
        {"-9223372036854775808", true},
        {"0", true},
        {"\"-0\"", true},
        {"1.5", true},
        {"18446744073709551617", false},
        {"-0", false},
        {"1e2", false},
        {"-9223372036854775809", false},
        {"1.50", false},
    };
    for (const auto& c : cases) {
        auto single = post(R"({"jsonrpc":"2.0","method":"ping","id":)" + c.id + "}").body;
        EXPECT_EQ(single, c.echoed ? R"({"id":)" + c.id + R"(,"jsonrpc":"2.0","result":{}})" : refusal) << c.id;
        // In a batch, beside a message with an id of its own, and given twice (the last counts).
        auto batch = post(R"([{"id":"a","method":"ping"},{"id":7,"method":"ping","id":)" + c.id + "}]").body;
        EXPECT_EQ(batch, R"([{"id":"a","jsonrpc":"2.0","result":{}},)" +
                             (c.echoed ? R"({"id":)" + c.id + R"(,"jsonrpc":"2.0","result":{}})" : refusal) + "]")
            << c.id;
    }
    post(R"({"id":-0,"method":"tools/call","params":{"name":"task_create","arguments":{"title":"never"}}})");
    auto listed = rpc(R"({"id":1,"method":"tools/call","params":{"name":"tasks_list"}})");
    EXPECT_NE(listed["result"]["content"][0]["text"].get<std::string>().find(R"("total": 0)"), std::string::npos)
        << listed.dump();
}

TEST_F(Endpoint, TheProtocolVersionHeaderNamesARevisionThisServerSpeaks)
{
    for (std::string_view version : {"2025-06-18", "2025-03-26", "2024-11-05"})
        EXPECT_EQ(post(R"({"id":1,"method":"ping"})", {{"MCP-Protocol-Version", std::string(version)}}).status, 200u)
            << version;
    auto refused = post(R"({"id":1,"method":"ping"})", {{"mcp-protocol-version", "2099-01-01"}});
    EXPECT_EQ(refused.status, 400u);
    EXPECT_EQ(refused.body, R"({"error":"unsupported MCP protocol version: 2099-01-01"})");
}

TEST_F(Endpoint, ANotificationRunsItsToolButGetsNoReply)
{
    auto reply = post(
        R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"task_create","arguments":{"title":"quiet"}}})");
    EXPECT_EQ(reply.status, 202u);
    auto listed = home.ok("tasks_list", {{"query", "quiet"}});
    EXPECT_EQ(listed["total"], 1);
}

TEST(Catalogue, TwelveToolsInOrderWithTheirSchemas)
{
    auto tools = mcp_server::build_tool_catalogue();
    std::vector<std::string> names;
    for (const auto& tool : tools)
        names.push_back(tool["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"tasks_list", "task_get", "task_create", "task_update", "task_delete",
                                               "task_categories_list", "notes_list", "note_get", "note_create",
                                               "note_update", "note_delete", "note_folders_list"}));
    EXPECT_EQ(tools, mcp_server::build_tool_catalogue());
    for (const auto& name : names)
        EXPECT_TRUE(mcp_server::is_known_tool(name));
    for (std::string_view other : {"TASKS_LIST", "tasks_list ", "", "tasks"})
        EXPECT_FALSE(mcp_server::is_known_tool(other)) << other;

    const auto& create = tools[2]["inputSchema"];
    const auto& update = tools[3]["inputSchema"];
    EXPECT_FALSE(create["properties"].contains("id"));
    EXPECT_EQ(create["required"], json::Value::array({"title"}));
    EXPECT_EQ(update["required"], json::Value::array({"id"}));
    EXPECT_EQ(update["properties"]["status"], create["properties"]["status"]);
    EXPECT_EQ(create["properties"]["scheduleFlexibility"]["enum"], json::Value::array({"fixed", "flexible", nullptr}));
    EXPECT_FALSE(tools[0]["inputSchema"].contains("required"));
    EXPECT_EQ(tools[5]["inputSchema"]["properties"], json::Value::object());
    EXPECT_EQ(tools[0]["inputSchema"]["properties"]["limit"]["maximum"], 500);
    EXPECT_FALSE(create["properties"]["estimatedMinutes"].contains("maximum"));
    // Written with member names in ascending byte order.
    auto written = tools[2].dump();
    EXPECT_LT(written.find("scheduleFlexibility"), written.find("scheduledStart"));
}

}  // namespace
