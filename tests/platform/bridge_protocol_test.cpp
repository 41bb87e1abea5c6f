/*
 * Pins down the text exchanged between the page and the native side, in both directions. Inbound,
 * a message passes a size check and then a strict JSON reader, and comes out as an invocation, an
 * event or an error text. The size limit depends on how the message starts, since an upload gets
 * more room than other messages. Outbound, errors, scripts, replies and byte events are turned
 * into text a page can take, and a reply has to be prepared before its text is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base64/base64.hpp"
#include "platform/desktop/bridge.hpp"
#include "platform/desktop/bridge_protocol.hpp"

namespace {

using platform::EmitMessage;
using platform::InvokeMessage;

// The brackets balance, so depth is the only thing wrong with the text.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(BridgeProtocol, ReadsInvocations)
{
    auto message = platform::parse_bridge_message(R"({"kind":"invoke","cmd":"focus_main","args":{"a":1}})");
    ASSERT_TRUE(message) << message.error();
    const auto& invoke = std::get<InvokeMessage>(*message);
    EXPECT_EQ(invoke.command, "focus_main");
    EXPECT_EQ(invoke.args, json::Value({{"a", 1}}));

    // Missing and null arguments both become an empty object, so a command handler always gets an
    // object. The order of the keys does not matter.
    for (const char* text : {R"({"kind":"invoke","cmd":"x"})", R"({"cmd":"x","args":null,"kind":"invoke"})"}) {
        auto without_args = platform::parse_bridge_message(text);
        ASSERT_TRUE(without_args) << text;
        EXPECT_EQ(std::get<InvokeMessage>(*without_args).args, json::Value::object()) << text;
        EXPECT_FALSE(std::get<InvokeMessage>(*without_args).pieces) << text;
    }
    auto joining = platform::parse_bridge_message(R"({"kind":"invoke","cmd":"x","pieces":true})");
    ASSERT_TRUE(joining) << joining.error();
    EXPECT_TRUE(std::get<InvokeMessage>(*joining).pieces);
    // The flag has to be a real boolean; a string is refused, not converted.
    EXPECT_FALSE(platform::parse_bridge_message(R"({"kind":"invoke","cmd":"x","pieces":"yes"})"));
}

TEST(BridgeProtocol, ReadsEvents)
{
    auto message =
        platform::parse_bridge_message(R"({"kind":"emit","event":"zintra://x","payload":{"n":1},"target":"quick"})");
    ASSERT_TRUE(message) << message.error();
    const auto& emit = std::get<EmitMessage>(*message);
    EXPECT_EQ(emit.event, "zintra://x");
    EXPECT_EQ(emit.payload, json::Value({{"n", 1}}));
    EXPECT_EQ(emit.target, "quick");
    auto broadcast =
        platform::parse_bridge_message(R"({"kind":"emit","event":"zintra://x","payload":null,"target":null})");
    ASSERT_TRUE(broadcast);
    // A null target reads as no target.
    EXPECT_FALSE(std::get<EmitMessage>(*broadcast).target);
}

// Every refusal carries a text the page's call is rejected with.
TEST(BridgeProtocol, RefusesWhatTheStrictReaderRefuses)
{
    // Only the start of the error is compared, since the reader may add a position after it.
    struct Case {
        std::string text;
        std::string error_start;
    };
    const std::string unreadable = "bridge message could not be read: ";
    // "not json" fails at column 2 because its n could begin null but the o cannot follow. In the
    // cut emoji, column 68 is the closing quote, found where the second half of the surrogate pair
    // has to start. An array as arguments is readable JSON, so that refusal has a wording of its
    // own and names the command. The 100,000 nested arrays must end in an error and not exhaust
    // the stack.
    const std::vector<Case> cases{
        {"not json", unreadable + "expected ident at line 1 column 2"},
        {"", unreadable + "EOF while parsing a value at line 1 column 0"},
        {"[1,2]", unreadable},
        {R"({"kind":"other"})", unreadable + "unknown variant `other`"},
        {R"({"kind":"invoke"})", unreadable + "missing field `cmd`"},
        {R"({"kind":"invoke","cmd":"x","args":[1]})", "arguments of command x must be an object"},
        {R"({"kind":"emit","payload":1})", unreadable + "missing field `event`"},
        {R"({"kind":"emit","event":"e","target":5})", unreadable},
        // A title cut inside an emoji, as the page's JSON.stringify writes it.
        {R"({"kind":"invoke","cmd":"task_save","args":{"task":{"title":"a\ud83d"}}})",
         unreadable + "unexpected end of hex escape at line 1 column 68"},
        {R"({"kind":"invoke","cmd":"task_save","args":{"task":{"title":"\uDE00 b"}}})",
         unreadable + "lone leading surrogate in hex escape"},
        {R"({"kind":"invoke","cmd":"x","args":{"deep":)" + nested_arrays(100'000) + "}}",
         unreadable + "recursion limit exceeded"},
        {R"({"kind":"emit","event":"zintra://x","payload":)" + nested_arrays(100'000) + "}",
         unreadable + "recursion limit exceeded"},
        {R"({"kind":"invoke","cmd":"x"} trailing)", unreadable + "trailing characters"},
    };
    for (const Case& c : cases) {
        auto message = platform::parse_bridge_message(c.text);
        // Cut to 80 characters because the nested cases are 200,000 brackets long.
        ASSERT_FALSE(message) << c.text.substr(0, 80);
        EXPECT_TRUE(message.error().starts_with(c.error_start)) << message.error();
    }
}

TEST(BridgeProtocol, RefusesAMessageOverTheSizeCapUnread)
{
    std::string padding(platform::bridge_message_limit, ' ');
    std::string at_limit = R"({"kind":"invoke","cmd":"x"})";
    // Adds exactly the spaces still lacking, so the text is as long as the limit allows. Trailing
    // spaces are valid JSON, so size alone decides the outcome.
    at_limit += padding.substr(at_limit.size());
    EXPECT_TRUE(platform::parse_bridge_message(at_limit));
    // One byte more, 16777217 against 16777216, turns the same message into a refusal that names
    // both sizes.
    auto over = platform::parse_bridge_message(at_limit + " ");
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "bridge message of 16777217 bytes refused: the limit is 16777216 bytes");
}

// The message the page posts for an upload, padded with spaces to the given size.
std::string message_of_size(std::string_view start, std::size_t size)
{
    // The start has to end in a comma, because the arguments are appended directly. Resizing would
    // cut a text longer than the given size, so sizes must exceed the message itself.
    std::string text(start);
    text += R"("args":{"fileName":"a.bin","mime":"x/y","dataBase64":"QQ=="}})";
    text.resize(size, ' ');
    return text;
}

TEST(BridgeProtocol, GivesOnlyTheUploadRoomForAFileOf25MiB)
{
    // 25 MiB is 26214400 bytes, which Base64 turns into 34952536 characters. With 4096 more for
    // the rest of the message that is 34956632, within the upload limit of 35651584.
    const std::string upload = R"({"kind":"invoke","cmd":"attachment_upload",)";
    // 25 MiB as Base64, with the rest of the message around it.
    EXPECT_GE(platform::bridge_upload_message_limit, (25u * 1024 * 1024 + 2) / 3 * 4 + 4096);

    auto at_limit = platform::parse_bridge_message(message_of_size(upload, platform::bridge_upload_message_limit));
    ASSERT_TRUE(at_limit) << at_limit.error();
    EXPECT_EQ(std::get<InvokeMessage>(*at_limit).args["dataBase64"], "QQ==");

    struct Case {
        std::string start;
        std::size_t size;
        std::string error;
    };
    // The sizes sit one byte over a limit. The second case passes the size check because of its
    // start and is refused only by the reader, so a repeated cmd cannot carry another command in
    // under the upload limit. The last two do not begin exactly as an upload does, one by its kind
    // and one by a space before the comma, so the general limit applies.
    const std::vector<Case> cases{
        {upload, platform::bridge_upload_message_limit + 1,
         "bridge message of 35651585 bytes refused: the limit is 35651584 bytes"},
        // Named as an upload at the start, but another command when read.
        {R"({"kind":"invoke","cmd":"attachment_upload","cmd":"task_save",)", platform::bridge_message_limit + 1,
         "bridge message could not be read: "},
        {R"({"kind":"emit","cmd":"attachment_upload",)", platform::bridge_message_limit + 1,
         "bridge message of 16777217 bytes refused: the limit is 16777216 bytes"},
        // Only the start the page writes is looked for.
        {R"({"kind":"invoke","cmd":"attachment_upload" ,)", platform::bridge_message_limit + 1,
         "bridge message of 16777217 bytes refused: the limit is 16777216 bytes"},
    };
    for (const Case& c : cases) {
        auto message = platform::parse_bridge_message(message_of_size(c.start, c.size));
        ASSERT_FALSE(message) << c.start;
        EXPECT_TRUE(message.error().starts_with(c.error)) << message.error();
    }
}

TEST(BridgeProtocol, ErrorTextsAndScripts)
{
    // A string is shown bare, without quotes, while other values are shown as JSON. A byte that is
    // not UTF-8 becomes U+FFFD, which is EF BF BD. The NUL case passes its length, 18 + 1 + 13 =
    // 32, since a string built from the literal alone would stop at the NUL.
    EXPECT_EQ(platform::error_text(json::Value("Command x not found")), "Command x not found");
    EXPECT_EQ(platform::error_text(json::Value(std::string("bad \xFF byte"))), "bad \xEF\xBF\xBD byte");
    EXPECT_EQ(platform::error_text(json::Value({{"code", 4}})), R"({"code":4})");
    // The page's text after a NUL is not cut off.
    EXPECT_EQ(platform::error_text(json::Value(std::string("Command tasks_list\0abc not found", 32))),
              "Command tasks_list\\u0000abc not found");
    // The event name is written as a JSON string, so its quote arrives escaped. The leading test
    // makes the script do nothing on a page that has not set up its bridge.
    EXPECT_EQ(platform::event_script("zintra://a\"b", json::Value({{"k", "</script>"}})),
              R"(window.__zintraBridge && window.__zintraBridge.event("zintra://a\"b", {"k":"</script>"});)");
    EXPECT_EQ(platform::label_script("main"), R"(window.__ZINTRA_LABEL__ = "main";)");
}

// What reaches the page: valid UTF-8 always, and a large text in ASCII only, so
// that the page's engine keeps it at one byte a character.
TEST(BridgeReply, ALargeTextReachesThePageInAsciiAndASmallOneAsItIs)
{
    // Taken by value because preparing changes the reply, and the text is only right once that has
    // been done.
    auto page_text = [](platform::Reply reply) {
        reply.prepare_for_page();
        return reply.page_text();
    };
    // The padding alone is as long as the threshold, so whatever is wrapped around it puts the
    // text over.
    const std::string padding(platform::large_reply_size, 'x');
    const std::string large = "[\"" + padding + "\",\"caf\xC3\xA9 \xF0\x9F\x99\x82\"]";
    // U+00E9 fits one escape, but the emoji U+1F642 lies beyond 16 bits and needs the surrogate
    // pair d83d de42. Ready text and a parsed value must give the same result.
    EXPECT_EQ(page_text(json::Text{large}), "[\"" + padding + "\",\"caf\\u00e9 \\ud83d\\ude42\"]");
    EXPECT_EQ(page_text(json::Value::parse(large)), "[\"" + padding + "\",\"caf\\u00e9 \\ud83d\\ude42\"]");
    EXPECT_EQ(page_text(json::Text{"[\"caf\xC3\xA9\"]"}), "[\"caf\xC3\xA9\"]");
    // A stray byte is replaced before anything else, in either size.
    EXPECT_EQ(page_text(json::Text{"[\"a\xFF\"]"}), "[\"a\xEF\xBF\xBD\"]");
    // The order of steps shows here: the stray byte first becomes U+FFFD, and only then is that
    // character escaped for the large text.
    EXPECT_EQ(page_text(json::Text{"[\"" + padding + "\xFF\"]"}), "[\"" + padding + "\\ufffd\"]");
}

// Bytes go where no script engine can take them as they are in their field as
// Base64, the payload's other fields kept, whatever bytes they are.
TEST(BridgeBytesEvent, TheBase64FormAddsTheBytesAsOneMoreFieldOfThePayload)
{
    // Includes NUL, quotes, line breaks and bytes that are not valid UTF-8, none of which may be
    // altered on the way.
    const std::string every_byte = [] {
        std::string bytes;
        // The counter is an int because an unsigned char would wrap at 255 and never end the loop.
        for (int byte = 0; byte < 256; ++byte)
            bytes += static_cast<char>(byte);
        return bytes;
    }();
    struct Case {
        std::string payload;
        std::string bytes;
        json::Value expected;
    };
    // An empty payload must not gain a stray comma, and empty bytes still add the field, as an
    // empty string. The nested case has a closing brace inside a string, which must not be taken
    // for the end of the payload.
    const std::vector<Case> cases{
        {R"({"paneId":"p1","kind":"output"})", "hi\r\n", {{"paneId", "p1"}, {"kind", "output"}, {"data", "aGkNCg=="}}},
        {"{}", "a", {{"data", "YQ=="}}},
        {"{ }", "", {{"data", ""}}},
        {R"({"k":{"nested":"}"}})", "ab", {{"k", {{"nested", "}"}}}, {"data", "YWI="}}},
        {"{}", every_byte, {{"data", base64::encode(every_byte, base64::standard_padded)}}},
    };
    for (const auto& c : cases) {
        platform::BytesEvent event{"zintra://out", json::Text{c.payload}, "data", c.bytes};
        platform::Reply reply = event.with_base64_bytes();
        reply.prepare_for_page();
        // Compared as parsed JSON, so spacing and the order of fields do not count.
        EXPECT_EQ(json::Value::parse(reply.page_text()), c.expected) << c.payload;
    }
}

}  // namespace
