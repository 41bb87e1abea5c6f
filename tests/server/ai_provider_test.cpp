// The provider client against the scripted fake provider over real HTTP: text
// and tool calls gathered from their pieces, refusals told apart without ever
// quoting the key, broken and stalled streams, and the settings it is built from.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "fake_provider/fake_provider.hpp"
#include "refusing_port/refusing_port.hpp"
#include "server/ai/provider.hpp"
#include "server/ai/settings.hpp"

namespace {

using fake_provider::FakeProvider;
using fake_provider::ScriptedReply;
using server_ai::FailureKind;

// Chat and transcription both point at the one fake, so its recorded requests cover both kinds of
// call. The key defaults to an empty string for the cases that do not look at authorization.
server_ai::AiSettings settings_for(const FakeProvider& provider, std::string key = "")
{
    server_ai::AiSettings settings;
    settings.base_url = provider.base_url();
    settings.api_key = std::move(key);
    settings.transcription_base_url = provider.base_url();
    return settings;
}

// A refused build reports its error text through the expectation. The provider is moved out of the
// result, so the caller owns it and keeps it for as many calls as the test makes.
std::unique_ptr<server_ai::Provider> build(const server_ai::AiSettings& settings)
{
    auto provider = server_ai::Provider::build(settings);
    EXPECT_TRUE(provider) << provider.error();
    return std::move(*provider);
}

// Just the model and the messages are set. The tools keep their default, which is why the first
// test expects the sent request to hold no "tools" key.
server_ai::CompletionRequest hello()
{
    server_ai::CompletionRequest request;
    request.model = "llama3.1:8b";
    // The outer braces list the array's elements, the next pair makes one object, and the
    // innermost ones are its key and value pairs.
    request.messages = json::Value::array({{{"role", "user"}, {"content", "Hello"}}});
    return request;
}

TEST(AiProviderTest, StreamsTextAndJoinsToolCallsFromTheirPieces)
{
    FakeProvider fake;
    // The helper yields a reply with a single call under the id "call_7". Text and a second call
    // are added below, so one reply carries all three and the client has to keep them apart.
    ScriptedReply reply = fake_provider::tool_reply("tasks_create", {{"title", "Buy oat milk"}}, "call_7");
    reply.text = {"Sure, ", "adding it."};
    reply.tool_calls.push_back({"call_8", "notes_list", "{}"});
    fake.script({reply});
    auto provider = build(settings_for(fake));
    std::vector<std::string> pieces;
    // The callback receives a view that does not own its characters, so each piece is copied into
    // a string before the callback returns.
    auto completion = provider->complete(
        hello(), [&](std::string_view text) { pieces.emplace_back(text); }, nullptr);
    ASSERT_TRUE(completion) << completion.error().message;
    // The same text is checked twice: as two pieces in the order they were streamed, and below as
    // one joined string in the finished completion.
    EXPECT_EQ(pieces, (std::vector<std::string>{"Sure, ", "adding it."}));
    EXPECT_EQ(completion->text, "Sure, adding it.");
    ASSERT_EQ(completion->tool_calls.size(), 2u);
    EXPECT_EQ(completion->tool_calls[0].id, "call_7");
    EXPECT_EQ(completion->tool_calls[0].name, "tasks_create");
    // The arguments arrive as JSON text. Parsing them before comparing keeps spacing from deciding
    // the result.
    EXPECT_EQ(json::Value::parse(completion->tool_calls[0].arguments), (json::Value{{"title", "Buy oat milk"}}));
    EXPECT_EQ(completion->tool_calls[1].name, "notes_list");
    EXPECT_EQ(completion->finish_reason, "tool_calls");
    EXPECT_EQ(completion->usage.prompt_tokens, 10);
    // The remaining checks look at what the client put on the wire rather than at what it
    // returned.
    const auto sent = fake.completions().at(0);
    EXPECT_EQ(sent["model"], "llama3.1:8b");
    EXPECT_EQ(sent["stream"], true);
    EXPECT_FALSE(sent.contains("tools"));
}

TEST(AiProviderTest, RefusalsAreToldApartAndNeverQuoteTheKey)
{
    // One refusal: the status the fake answers with, the kind it must be sorted into, and the
    // complete message the caller may see. Statuses 401 and 403 share a kind and a text, while 500
    // has its number written into the message.
    struct Case {
        unsigned status;
        FailureKind kind;
        std::string text;
    };
    const std::vector<Case> cases = {
        {401, FailureKind::refused_key, std::string(server_ai::refused_key_text)},
        {403, FailureKind::refused_key, std::string(server_ai::refused_key_text)},
        {429, FailureKind::rate_limit, std::string(server_ai::rate_limit_text)},
        {500, FailureKind::provider_error, "The AI provider answered with status 500."},
    };
    FakeProvider fake;
    // The same provider serves the four cases in turn, so a refused call must leave it usable for
    // the next.
    auto provider = build(settings_for(fake, "sk-secret-123"));
    for (const Case& c : cases) {
        ScriptedReply refused;
        refused.status = c.status;
        // The body quotes the key on purpose. Because the message is later compared as a whole
        // with the expected text, no part of this body can slip through unnoticed.
        refused.error_body = R"({"error":{"message":"key sk-secret-123 is not welcome"}})";
        fake.script({refused});
        auto completion = provider->complete(
            hello(), [](std::string_view) {}, nullptr);
        ASSERT_FALSE(completion) << c.status;
        EXPECT_EQ(completion.error().kind, c.kind) << c.status;
        EXPECT_EQ(completion.error().message, c.text);
    }
    // A provider that wants another key echoes what it got; none of it comes back.
    FakeProvider strict("sk-right");
    // Here nothing is scripted: the fake was made with another key and refuses by itself.
    auto wrong = build(settings_for(strict, "sk-secret-123"));
    auto refused = wrong->complete(
        hello(), [](std::string_view) {}, nullptr);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, FailureKind::refused_key);
    // Both keys begin with "sk-", so this one search covers the key that was sent and the one that
    // was wanted.
    EXPECT_EQ(refused.error().message.find("sk-"), std::string::npos);
    // Shows that the key really was sent, so its absence from the message is not down to a request
    // without one.
    EXPECT_EQ(strict.requests().at(0).authorization, "Bearer sk-secret-123");
}

TEST(AiProviderTest, AStreamThatBreaksOffOrCannotBeReachedFails)
{
    FakeProvider fake;
    ScriptedReply cut = fake_provider::text_reply({"Half of"});
    cut.cut = true;
    fake.script({cut});
    auto provider = build(settings_for(fake));
    std::string seen;
    auto broken = provider->complete(
        hello(), [&](std::string_view text) { seen += text; }, nullptr);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().kind, FailureKind::provider_error);
    EXPECT_EQ(broken.error().message, "The AI provider's reply broke off.");
    // Text passed on before the break stays passed on. A caller must expect pieces first and a
    // failure afterwards.
    EXPECT_EQ(seen, "Half of");

    // A copy of the working settings with just the chat address changed, so the failure can come
    // from nothing but the address.
    server_ai::AiSettings nowhere = settings_for(fake);
    refusing_port::RefusingPort refusing;
    nowhere.base_url = refusing.base_url();
    // The temporary provider lives until the end of this full expression, which covers the whole
    // call. The refusing port stays in scope around it.
    auto unreachable = build(nowhere)->complete(
        hello(), [](std::string_view) {}, nullptr);
    ASSERT_FALSE(unreachable);
    EXPECT_EQ(unreachable.error().kind, FailureKind::unreachable);
    EXPECT_EQ(unreachable.error().message, server_ai::unreachable_text);
}

TEST(AiProviderTest, ACancelledCallEndsWhileTheProviderIsSlow)
{
    FakeProvider fake;
    ScriptedReply slow = fake_provider::text_reply({"a", "b", "c"});
    // Longer than the 20 seconds allowed at the end of the test, so a call that sat out even one
    // pause would be caught.
    slow.pause = std::chrono::seconds(30);
    fake.script({slow});
    auto provider = build(settings_for(fake));
    // Atomic because the canceller thread writes it while the call under way reads it through the
    // callback.
    std::atomic<bool> cancelled = false;
    std::thread canceller([&] {
        // Waits until the fake has recorded the request. Cancelling earlier could stop the call
        // before it reached the provider, which is not the case meant here.
        while (fake.completions().empty())
            std::this_thread::yield();
        cancelled = true;
    });
    const auto started = std::chrono::steady_clock::now();
    auto completion = provider->complete(
        hello(), [](std::string_view) {}, [&] { return cancelled.load(); });
    // Joined before the assertion, because an assertion that fails returns from the test, and
    // destroying a thread that is still joinable ends the whole program.
    canceller.join();
    ASSERT_FALSE(completion);
    EXPECT_EQ(completion.error().kind, FailureKind::stopped);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST(AiProviderTest, TranscriptionsGoAsAMultipartFormWithoutALanguageForAuto)
{
    FakeProvider fake;
    fake.set_transcript("Buy oat milk.");
    auto provider = build(settings_for(fake));
    // The length is given because the sound holds a zero byte: "OggS" and two more bytes make 6,
    // whereas a plain literal would end after 4.
    auto text = provider->transcribe(std::string("OggS\0\1", 6), "ogg", "auto");
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_EQ(*text, "Buy oat milk.");
    auto sent = fake.requests().back();
    EXPECT_EQ(sent.path, "/v1/audio/transcriptions");
    ASSERT_TRUE(sent.content_type);
    EXPECT_TRUE(sent.content_type->starts_with("multipart/form-data; boundary="));
    // The format argument shows up twice in the form: "ogg" gives both the file name dictation.ogg
    // and the content type audio/ogg.
    EXPECT_NE(sent.body.find(std::string("filename=\"dictation.ogg\"\r\nContent-Type: audio/ogg\r\n\r\nOggS\0\1", 57)),
              std::string::npos);
    // The settings above name no transcription model, so this is the default.
    EXPECT_NE(sent.body.find("whisper-1"), std::string::npos);
    // "auto" is not passed on as a language; the field is left out altogether. The call below
    // shows that a real code such as "it" does get its own field.
    EXPECT_EQ(sent.body.find("name=\"language\""), std::string::npos);
    ASSERT_TRUE(provider->transcribe("x", "webm", "it"));
    EXPECT_NE(fake.requests().back().body.find("name=\"language\"\r\n\r\nit\r\n"), std::string::npos);
}

TEST(AiSettingsTest, TheEnvironmentWinsOverTheFileAndTheKeyComesFromOneOfThem)
{
    // An array rather than a pointer to a literal, since mkstemp writes the chosen name over the
    // X's.
    char pattern[] = "/tmp/zintra-ai-key-XXXXXX";
    const int descriptor = mkstemp(pattern);
    ASSERT_GE(descriptor, 0);
    // mkstemp leaves the file open. The descriptor is closed here because the file is written by
    // name below.
    close(descriptor);
    // The temporary stream is flushed and closed at the end of this statement, so the key is in
    // the file before the settings are read. The spaces and the newline around it must be trimmed
    // away.
    std::ofstream(pattern) << "  sk-from-file\n";
    server_ai::AiSection section;
    section.baseUrl = "http://127.0.0.1:11434/v1/";
    section.apiKeyFile = pattern;
    section.models = {server_ai::ModelSetting{"meta-llama/llama-3.1-8b", "llama3.1:8b", "Llama 3.1 8B"}};
    std::map<std::string, std::string> variables;
    // Stands in for the process environment. It holds the map by reference, so assigning a new map
    // changes what the next read sees, and a name not in the map gives no value rather than an
    // empty one.
    auto environment = [&](std::string_view name) -> std::optional<std::string> {
        auto found = variables.find(std::string(name));
        return found == variables.end() ? std::nullopt : std::optional(found->second);
    };
    auto read = server_ai::read_ai_settings(section, environment);
    ASSERT_TRUE(read) << read.error();
    // The slash that ended the address in the section is gone.
    EXPECT_EQ(read->base_url, "http://127.0.0.1:11434/v1");
    EXPECT_EQ(read->api_key, "sk-from-file");
    // The section names no default, so the one model it lists becomes it. Asking for no model, or
    // for an unknown one, leads to that model as well.
    EXPECT_EQ(read->default_model, "meta-llama/llama-3.1-8b");
    EXPECT_EQ(read->model_for(std::nullopt)->upstream_name(), "llama3.1:8b");
    EXPECT_EQ(read->model_for("unknown/model")->id, "meta-llama/llama-3.1-8b");
    // Neither the section nor the environment sets these two, so they are the defaults.
    EXPECT_EQ(read->keep_alive, std::chrono::seconds(15));
    EXPECT_EQ(read->one_shots_per_minute, 30);

    // The section still holds its address, key file and model, so each of those read below has two
    // sources and the environment's must win.
    variables = {{"ZINTRA_AI_BASE_URL", "https://api.example.com/v1"},
                 {"ZINTRA_AI_API_KEY", "sk-from-env"},
                 {"ZINTRA_AI_MODEL", "gpt-4o-mini"},
                 {"ZINTRA_AI_MONTHLY_TOKEN_BUDGET", "5000"},
                 {"ZINTRA_AI_ONE_SHOTS_PER_MINUTE", "0"},
                 {"ZINTRA_AI_KEEP_ALIVE_MS", "250"}};
    read = server_ai::read_ai_settings(section, environment);
    ASSERT_TRUE(read) << read.error();
    // Zero is a valid number of one-shots, unlike for the keep-alive time, which is refused at 0
    // further down.
    EXPECT_EQ(read->one_shots_per_minute, 0);
    EXPECT_EQ(read->keep_alive, std::chrono::milliseconds(250));
    EXPECT_EQ(read->base_url, "https://api.example.com/v1");
    EXPECT_EQ(read->api_key, "sk-from-env");
    EXPECT_EQ(read->default_model, "gpt-4o-mini");
    // The model named by the environment is not among the section's models, yet it has to appear
    // in the list, and at its front.
    EXPECT_EQ(read->models.front().id, "gpt-4o-mini");
    EXPECT_EQ(read->monthly_token_budget, 5000);
    std::remove(pattern);

    variables = {{"ZINTRA_AI_BASE_URL", "ftp://example.com"}};
    EXPECT_FALSE(server_ai::read_ai_settings(std::nullopt, environment));
    // Each round replaces the whole map with one bad value, so the refusal can have no other
    // cause. Finding the name at position 0 means the message starts with the variable to correct.
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"ZINTRA_AI_KEEP_ALIVE_MS", "0"},
                                                          {"ZINTRA_AI_ONE_SHOTS_PER_MINUTE", "-1"},
                                                          {"ZINTRA_AI_KEEP_ALIVE_MS", "fast"}}) {
        variables = {{name, value}};
        auto refused = server_ai::read_ai_settings(std::nullopt, environment);
        ASSERT_FALSE(refused) << name << "=" << value;
        EXPECT_EQ(refused.error().find(name), 0u) << refused.error();
    }
    // A key file that cannot be read is an error, not the same as having no key.
    variables = {{"ZINTRA_AI_API_KEY_FILE", "/nonexistent/key"}};
    auto missing = server_ai::read_ai_settings(std::nullopt, environment);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "cannot read the AI key file /nonexistent/key");
    // With no section and no variables the read succeeds; the result merely counts as not
    // configured.
    EXPECT_FALSE(
        server_ai::read_ai_settings(std::nullopt, [](std::string_view) { return std::nullopt; })->configured());
}

TEST(AiSettingsTest, VoiceGoesThroughTheRealtimeSocketElseACascadeOfChatTranscriptionAndSpeechElseNowhere)
{
    using Voice = server_ai::AiSettings::Voice;
    struct Case {
        std::map<std::string, std::string> variables;
        Voice voice;
    };
    const std::string base = "http://127.0.0.1:11434/v1";
    // The three pairs each leave out one of chat, transcription and speech, and any such gap means
    // no voice at all. The realtime address suffices alone, even without a chat address.
    const std::vector<Case> cases = {
        {{}, Voice::none},
        {{{"ZINTRA_AI_BASE_URL", base}, {"ZINTRA_AI_TRANSCRIPTION_BASE_URL", base}}, Voice::none},
        {{{"ZINTRA_AI_BASE_URL", base}, {"ZINTRA_AI_SPEECH_BASE_URL", base}}, Voice::none},
        {{{"ZINTRA_AI_TRANSCRIPTION_BASE_URL", base}, {"ZINTRA_AI_SPEECH_BASE_URL", base}}, Voice::none},
        {{{"ZINTRA_AI_BASE_URL", base},
          {"ZINTRA_AI_TRANSCRIPTION_BASE_URL", base},
          {"ZINTRA_AI_SPEECH_BASE_URL", base + "/"}},
         Voice::cascade},
        {{{"ZINTRA_AI_REALTIME_BASE_URL", "wss://api.example.com/v1"}}, Voice::realtime},
    };
    for (const Case& each : cases) {
        auto read = server_ai::read_ai_settings(std::nullopt, [&](std::string_view name) -> std::optional<std::string> {
            auto found = each.variables.find(std::string(name));
            return found == each.variables.end() ? std::nullopt : std::optional(found->second);
        });
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read->voice(), each.voice) << testing::PrintToString(each.variables);
    }

    server_ai::AiSection section;
    section.speech = server_ai::SpeechSetting{"http://127.0.0.1:8880/v1", "kokoro", "af_bella"};
    // The speech setting is valid, so the refusal must come from this address.
    section.realtime = server_ai::RealtimeSetting{"ftp://example.com", std::nullopt};
    section.monthlyVoiceSeconds = 600;
    const auto nothing = [](std::string_view) { return std::optional<std::string>(); };
    auto refused = server_ai::read_ai_settings(section, nothing);
    ASSERT_FALSE(refused);
    // The bad address comes from the section, so the message is searched for the address itself
    // rather than for a variable's name.
    EXPECT_NE(refused.error().find("ftp://example.com"), std::string::npos);
    // Drops the address but keeps the realtime setting, which must then be accepted as it stands.
    section.realtime->baseUrl = std::nullopt;
    auto read = server_ai::read_ai_settings(section, [](std::string_view name) -> std::optional<std::string> {
        if (name == "ZINTRA_AI_MONTHLY_VOICE_SECONDS")
            return "90";
        return std::nullopt;
    });
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->speech_base_url, "http://127.0.0.1:8880/v1");
    EXPECT_EQ(read->speech_model, "kokoro");
    EXPECT_EQ(read->speech_voice, "af_bella");
    // The section says 600 and the environment 90; the environment wins here too.
    EXPECT_EQ(read->monthly_voice_seconds, 90);
}

}  // namespace
