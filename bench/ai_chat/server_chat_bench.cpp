// A 1 MB chat reply in small deltas from an OpenAI-compatible provider (the
// scripted fake), through zintra-server's agent loop and the program's chat
// stream reader to an event sink that turns each event into the text the page
// receives. Beside it, in the same run, the provider's own stream of the same
// reply read raw by the same HTTP client (bytes counted, nothing cut or
// relayed): the baseline that the server and the reader are measured against.
//
// Printed: the relayed and the raw read's times (medians of pairs of
// alternating order), their ratio, and how many events reached the page.
//   bench_server_chat           9 pairs
//   bench_server_chat --short   2 pairs, to check that it still runs
#include "ai_chat/chat_streams.hpp"
#include "ai_chat/stream_reader.hpp"
#include "backend_auth/backend.hpp"
#include "backend_auth/run_session.hpp"
#include "backend_workspace/services.hpp"
#include "fake_provider/fake_provider.hpp"
#include "http/client.hpp"
#include "io_runtime/io_runtime.hpp"
#include "local_store/secrets.hpp"
#include "page_sink.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "server/main/server.hpp"
#include "support/paired_ratio.hpp"
#include "json/value.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr std::size_t reply_bytes = 1024 * 1024;
constexpr std::size_t delta_bytes = 64;

fake_provider::ScriptedReply long_reply()
{
    std::vector<std::string> pieces;
    std::string text(delta_bytes, 'x');
    for (std::size_t sent = 0; sent < reply_bytes; sent += delta_bytes) {
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>('a' + (sent / delta_bytes + i) % 26);
        pieces.push_back(text);
    }
    return fake_provider::text_reply(std::move(pieces));
}

std::string access_token_of(http::Client& client, const std::string& base_url)
{
    const json::Value sign_up = {{"email", "bench@example.org"},
                                 {"password", "a long enough password"},
                                 {"deviceName", "bench"},
                                 {"devicePlatform", "windows"}};
    auto answer = client.send(http::Request{
        http::Method::Post, base_url + "/v1/auth/register", {{"Content-Type", "application/json"}}, sign_up.dump()});
    if (!answer || answer->status != 201)
        std::abort();
    return json::Value::parse(answer->body)["accessToken"];
}

}  // namespace

int main(int argc, char** argv)
{
    const int pairs = bench::take_short_flag(argc, argv) ? 2 : 9;
    const fake_provider::ScriptedReply reply = long_reply();
    fake_provider::FakeProvider provider;

    char folder[] = "/tmp/zintra-bench-server-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    server_main::Config config;
    config.data = folder;
    config.listen = "127.0.0.1:0";
    config.ai.base_url = provider.base_url();
    io_runtime::IoRuntime runtime(4);
    auto server = server_main::Server::start(config, runtime);
    if (!server)
        return 1;
    const std::string base_url = "http://127.0.0.1:" + std::to_string((*server)->port());
    auto client = http::Client::build(http::streaming_client_settings());
    if (!client)
        return 1;
    const std::string token = access_token_of(**client, base_url);

    auto credentials = std::make_shared<platform::credentials::MemoryCredentialStore>();
    backend_auth::BackendConfig backend_config{base_url};
    backend_auth::Backend backend(credentials, {}, backend_config);
    if (!local_store::write_secret(*credentials, local_store::backend_base_url_entry, base_url) ||
        !local_store::write_secret(*credentials, local_store::backend_access_token_entry, token) ||
        !local_store::write_secret(*credentials, local_store::backend_user_id_entry, "bench-user"))
        return 1;
    backend_workspace::BackendStreamIds stream_ids;
    auto streams = std::make_shared<ai_chat::ChatStreams>();
    ai_chat::ChatStreamRequest request;
    request.dynamicContext = "bench";
    request.history.push_back({"user", "write a long answer"});
    const json::Value completion = {
        {"model", "bench"}, {"stream", true}, {"messages", json::Value::array({{{"role", "user"}, {"content", "x"}}})}};

    auto raw_read = [&] {
        provider.script({reply});
        std::size_t bytes = 0;
        auto response = (*client)->stream(
            http::Request{http::Method::Post,
                          provider.base_url() + "/chat/completions",
                          {{"Content-Type", "application/json"}},
                          completion.dump()},
            [](unsigned, const auto&) { return true; },
            [&](std::string_view piece) {
                bytes += piece.size();
                return true;
            });
        if (!response || response->body_error || bytes < reply_bytes)
            std::abort();
    };
    std::size_t events_delivered = 0;
    auto relayed_read = [&] {
        provider.script({reply});
        bench::PageSink sink;
        ai_chat::StreamEnvironment environment{
            *backend_auth::Session::begin(backend), stream_ids,
            [&](std::string event) { return streams->deliver(sink, std::move(event)); }};
        ai_chat::run_chat_stream(environment, "4b7e0c5e-1d2a-4f7e-9a51-0c3b2d1e8f60", request);
        if (sink.delta_text_bytes != reply_bytes || !sink.done)
            std::abort();
        events_delivered = sink.events;
    };

    raw_read();  // warm both roads
    relayed_read();
    const auto times = bench::paired_ratio(pairs, relayed_read, raw_read);
    std::printf("server chat stream, %zu bytes in %zu provider deltas of %zu bytes (%d pairs, medians)\n", reply_bytes,
                reply.text.size(), delta_bytes, pairs);
    std::printf("  through zintra-server and the reader to the page: %.1f ms\n", times.measured_ms);
    std::printf("  the provider's own stream read raw (baseline): %.1f ms\n", times.baseline_ms);
    std::printf("  events handed to the page: %zu (the deltas of one network piece joined)\n", events_delivered);
    std::printf("  ratio relayed / raw: %.2f (quartiles %.2f-%.2f)\n", times.ratio, times.ratio_low, times.ratio_high);
    (*server)->stop();
    runtime.stop();
    server->reset();
    std::filesystem::remove_all(folder);
    return 0;
}
