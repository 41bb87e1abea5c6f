#include <gtest/gtest.h>

#include "platform/desktop/bridge_protocol.hpp"

namespace {

using platform::EmitMessage;
using platform::InvokeMessage;

TEST(BridgeProtocol, ReadsInvocations)
{
    auto message = platform::parse_bridge_message(R"({"kind":"invoke","id":7,"cmd":"focus_main","args":{"a":1}})");
    ASSERT_TRUE(message);
    const auto& invoke = std::get<InvokeMessage>(*message);
    EXPECT_EQ(invoke.id, 7);
    EXPECT_EQ(invoke.command, "focus_main");
    EXPECT_EQ(invoke.args, json::Value({{"a", 1}}));

    auto without_args = platform::parse_bridge_message(R"({"kind":"invoke","id":8,"cmd":"x"})");
    ASSERT_TRUE(without_args);
    EXPECT_TRUE(std::get<InvokeMessage>(*without_args).args.is_object());
}

TEST(BridgeProtocol, ReadsEvents)
{
    auto message =
        platform::parse_bridge_message(R"({"kind":"emit","event":"zintra://x","payload":{"n":1},"target":"quick"})");
    ASSERT_TRUE(message);
    const auto& emit = std::get<EmitMessage>(*message);
    EXPECT_EQ(emit.event, "zintra://x");
    EXPECT_EQ(emit.payload, json::Value({{"n", 1}}));
    EXPECT_EQ(emit.target, "quick");
    auto broadcast =
        platform::parse_bridge_message(R"({"kind":"emit","event":"zintra://x","payload":null,"target":null})");
    ASSERT_TRUE(broadcast);
    EXPECT_FALSE(std::get<EmitMessage>(*broadcast).target);
}

TEST(BridgeProtocol, RefusesMalformedMessages)
{
    struct Case {
        const char* text;
        std::optional<std::int64_t> failed_call;
    };
    const std::vector<Case> cases{
        {"not json", std::nullopt},
        {"[1,2]", std::nullopt},
        {R"({"kind":"other"})", std::nullopt},
        {R"({"kind":"invoke","cmd":"x"})", std::nullopt},
        {R"({"kind":"invoke","id":"1","cmd":"x"})", std::nullopt},
        {R"({"kind":"invoke","id":3})", 3},
        {R"({"kind":"invoke","id":4,"cmd":"x","args":[1]})", 4},
        {R"({"kind":"emit","payload":1})", std::nullopt},
        {R"({"kind":"emit","event":"e","target":5})", std::nullopt},
    };
    for (const Case& c : cases) {
        auto message = platform::parse_bridge_message(c.text);
        ASSERT_FALSE(message) << c.text;
        EXPECT_EQ(message.error().id, c.failed_call) << c.text;
    }
}

TEST(BridgeProtocol, ScriptsCarryValuesAsJson)
{
    EXPECT_EQ(platform::settle_script(5, false, json::Value("Command x not found")),
              R"(window.__zintraBridge && window.__zintraBridge.settle(5, false, "Command x not found");)");
    EXPECT_EQ(platform::event_script("zintra://a\"b", json::Value({{"k", "</script>"}})),
              R"(window.__zintraBridge && window.__zintraBridge.event("zintra://a\"b", {"k":"</script>"});)");
    EXPECT_EQ(platform::label_script("main"), R"(window.__ZINTRA_LABEL__ = "main";)");
    // Invalid UTF-8 from a command must not throw on the way to the page.
    EXPECT_NO_THROW(platform::settle_script(1, true, json::Value(std::string("\xFF"))));
}

}  // namespace
