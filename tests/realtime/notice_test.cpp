/*
 * Checks how the text of a realtime notice is read and how a base URL becomes a socket URL. A
 * table of texts goes through the reader, and those that read are turned into the event payload
 * and compared. Refusals are pinned by exact message for a repeated and a missing field.
 */
#include "realtime/notice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using realtime::read_workspace_change;

struct ReadCase {
    std::string text;
    bool accepted;
    // Stays null for refused texts, where it is not compared.
    json::Value event = nullptr;  // the payload a notice that reads becomes
};

TEST(WorkspaceChangeReader, AcceptsAndRefusesAsTheProtocolSays)
{
    // A notice may be an object or an array in the order collection, objectId, op, origin, seq;
    // three and five elements read, one and six do not. Null counts as absent for the optional
    // fields. A seq must be written as an integer within signed 64 bits: 1e3 is refused despite
    // its whole value, and 9223372036854775808 is one too large. Whitespace may surround the
    // value, but a second value may not follow.
    const ReadCase cases[] = {
        {R"({"collection":"tasks","op":"upsert","objectId":"t1","origin":"other","seq":7})",
         true,
         {{"collection", "tasks"}, {"objectId", "t1"}, {"op", "upsert"}}},
        {R"({"collection":"tasks","op":"upsert"})", true, {{"collection", "tasks"}, {"op", "upsert"}}},
        {R"({"collection":"tasks","op":"upsert","objectId":null,"origin":null,"seq":null})",
         true,
         {{"collection", "tasks"}, {"op", "upsert"}}},
        {R"({"collection":"tasks","op":"delete","actor":{"nested":[1,2,{"x":1}]}})",
         true,
         {{"collection", "tasks"}, {"op", "delete"}}},
        {R"({"collection":"tasks","op":"upsert","seq":-1})", true, {{"collection", "tasks"}, {"op", "upsert"}}},
        {R"(["tasks", null, "upsert"])", true, {{"collection", "tasks"}, {"op", "upsert"}}},
        {R"(["notes", "n1", "reset", "c", 4])", true, {{"collection", "notes"}, {"objectId", "n1"}, {"op", "reset"}}},
        {" {\"collection\":\"a\",\"op\":\"b\"} \r\n\t", true, {{"collection", "a"}, {"op", "b"}}},
        {R"({"op":"upsert"})", false},
        {R"({"collection":"tasks"})", false},
        {R"({"collection":"tasks","op":"upsert","op":"delete"})", false},
        {R"({"collection":"tasks","op":"upsert","seq":1.5})", false},
        {R"({"collection":"tasks","op":"upsert","seq":1e3})", false},
        {R"({"collection":"tasks","op":"upsert","seq":"7"})", false},
        {R"({"collection":"tasks","op":"upsert","seq":9223372036854775808})", false},
        {R"({"collection":"tasks","op":5})", false},
        {R"(["tasks"])", false},
        {R"(["tasks", null, "upsert", null, null, 1])", false},
        {R"({"collection":"tasks","op":"upsert"} {"collection":"x","op":"y"})", false},
        {R"("tasks")", false},
        {"not json", false},
        {"", false},
    };
    for (const auto& c : cases) {
        auto notice = read_workspace_change(c.text);
        EXPECT_EQ(notice.has_value(), c.accepted) << c.text;
        // Both conditions are needed: a text wrongly accepted has no expected event, and one
        // wrongly refused has no notice to dereference.
        if (notice && c.accepted) {
            EXPECT_EQ(realtime::workspace_changed_payload(notice->collection, notice->objectId, notice->op), c.event)
                << c.text;
        }
    }
}

TEST(WorkspaceChangeReader, RepeatedUnknownKeysAreSkippedButRepeatedKnownKeysRefused)
{
    EXPECT_TRUE(read_workspace_change(R"({"collection":"a","op":"b","x":1,"x":2})"));
    auto refused = read_workspace_change(R"({"collection":"a","collection":"b","op":"c"})");
    ASSERT_FALSE(refused);
    // Column 30 is the closing quote of the second "collection" key, so the repeat is reported
    // before its value is read.
    EXPECT_EQ(refused.error(), "duplicate field `collection` at line 1 column 30");
    auto missing = read_workspace_change(R"({})");
    ASSERT_FALSE(missing);
    // Both required fields are missing, and collection is the one named; column 2 is the closing
    // brace.
    EXPECT_EQ(missing.error(), "missing field `collection` at line 1 column 2");
}

// https becomes wss and http becomes ws, the port is kept, and both trailing slashes go before the
// path is added.
TEST(RealtimeSocketUrl, RewritesTheSchemeAndTrimsSlashes)
{
    EXPECT_EQ(realtime::realtime_socket_url("https://api.example.com:8443//"),
              "wss://api.example.com:8443/v1/realtime/ws");
    EXPECT_EQ(realtime::realtime_socket_url("http://127.0.0.1:9000"), "ws://127.0.0.1:9000/v1/realtime/ws");
    // The scheme is matched case-sensitively, so an upper-case one passes through unchanged.
    EXPECT_EQ(realtime::realtime_socket_url("HTTPS://api.example.com"), "HTTPS://api.example.com/v1/realtime/ws");
}

}  // namespace
