// A streamed chat reply of 1 MB in small deltas, from a loopback server,
// through the chat stream reader to an event sink that turns each event into
// the text the page receives. Beside it, in the same run, the same reply read
// raw by the same HTTP client (bytes counted, nothing cut or relayed): the
// baseline that the reader's cost is measured against.
//
// Printed: events per second through the reader and the raw read's time for
// the same reply, their ratio, and the time from the server's last byte to the
// last event handed to the page (on loopback the byte arrives within
// microseconds of being written). Raw and relayed run in pairs of alternating
// order (bench::paired_ratio); medians count.
//   bench_ai_chat           15 pairs
//   bench_ai_chat --short   3 pairs, to check that it still runs
#include "ai_chat/chat_streams.hpp"
#include "ai_chat/stream_reader.hpp"
#include "backend_auth/backend.hpp"
#include "backend_auth/run_session.hpp"
#include "backend_workspace/services.hpp"
#include "local_store/secrets.hpp"
#include "loopback_http/server.hpp"
#include "page_sink.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "support/paired_ratio.hpp"
#include "json/value.hpp"

#include <boost/asio/io_context.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t reply_bytes = 1024 * 1024;
constexpr std::size_t delta_bytes = 64;
constexpr std::size_t network_piece = 4096;

// The reply as the service would send it: one delta event per frame, then done,
// in pieces of the size a socket read tends to hand over.
struct Reply {
    std::vector<std::string> pieces;
    std::size_t events = 0;
};

Reply make_reply()
{
    std::string body;
    Reply reply;
    std::string text(delta_bytes, 'x');
    for (std::size_t sent = 0; sent < reply_bytes; sent += delta_bytes) {
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char>('a' + (sent / delta_bytes + i) % 26);
        body += "data: " + json::Value{{"kind", "delta"}, {"id", "svc"}, {"text", text}}.dump() + "\n\n";
        ++reply.events;
    }
    body += "data: {\"kind\":\"done\",\"id\":\"svc\"}\n\n";
    ++reply.events;
    for (std::size_t at = 0; at < body.size(); at += network_piece)
        reply.pieces.push_back(body.substr(at, network_piece));
    return reply;
}

class StreamServer {
public:
    explicit StreamServer(const Reply& reply)
        : reply_(reply)
        , http_(io_.get_executor(), [this](loopback_http::Request) { return answer(); })
    {
        thread_ = std::thread([this] { io_.run(); });
    }
    ~StreamServer()
    {
        io_.stop();
        thread_.join();
    }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(http_.port()); }
    Clock::time_point last_byte_written() const { return last_write_.load(); }

private:
    boost::asio::awaitable<loopback_http::Answer> answer()
    {
        auto next = std::make_shared<std::size_t>(0);
        auto source = [this, next]() -> boost::asio::awaitable<std::optional<std::string>> {
            if (*next == reply_.pieces.size()) {
                last_write_ = Clock::now();
                co_return std::nullopt;
            }
            co_return reply_.pieces[(*next)++];
        };
        co_return loopback_http::Answer::stream({200, "", "text/event-stream", {}}, std::move(source), false);
    }

    const Reply& reply_;
    boost::asio::io_context io_;
    loopback_http::Server http_;
    std::thread thread_;
    std::atomic<Clock::time_point> last_write_{};
};

}  // namespace

int main(int argc, char** argv)
{
    const int pairs = bench::take_short_flag(argc, argv) ? 3 : 15;

    const Reply reply = make_reply();
    StreamServer server(reply);
    auto credentials = std::make_shared<platform::credentials::MemoryCredentialStore>();
    backend_auth::BackendConfig config{server.base_url()};
    backend_auth::Backend backend(credentials, {}, config);
    if (!local_store::write_secret(*credentials, local_store::backend_base_url_entry, server.base_url()) ||
        !local_store::write_secret(*credentials, local_store::backend_access_token_entry, "bench-token") ||
        !local_store::write_secret(*credentials, local_store::backend_user_id_entry, "bench-user"))
        return 1;
    backend_workspace::BackendStreamIds stream_ids;
    auto streams = std::make_shared<ai_chat::ChatStreams>();
    ai_chat::ChatStreamRequest request;
    request.dynamicContext = "bench";
    request.history.push_back({"user", "write a long answer"});

    auto raw_read = [&] {
        std::size_t bytes = 0;
        auto response = backend.streaming_client().stream(
            backend_workspace::chat_stream_request(server.base_url(), "bench-token", json::write_text(request)),
            [](unsigned, const auto&) { return true; },
            [&](std::string_view piece) {
                bytes += piece.size();
                return true;
            });
        if (!response || response->body_error || bytes == 0)
            std::abort();
    };
    // Each read also notes how long the last event came after the server's last byte.
    std::vector<double> tails;
    std::size_t events_delivered = 0;
    auto relayed_read = [&] {
        bench::PageSink sink;
        ai_chat::StreamEnvironment environment{
            *backend_auth::Session::begin(backend), stream_ids,
            [&](std::string event) { return streams->deliver(sink, std::move(event)); }};
        ai_chat::run_chat_stream(environment, "4b7e0c5e-1d2a-4f7e-9a51-0c3b2d1e8f60", request);
        if (sink.delta_text_bytes != reply_bytes || !sink.done)
            std::abort();
        events_delivered = sink.events;
        tails.push_back(
            std::chrono::duration<double, std::milli>(sink.last_event - server.last_byte_written()).count());
    };

    raw_read();  // warm the connection set-up and the page
    relayed_read();
    tails.clear();
    const auto times = bench::paired_ratio(pairs, relayed_read, raw_read);
    std::printf("chat stream, %zu bytes in %zu events of %zu-byte deltas (%d pairs, medians)\n", reply_bytes,
                reply.events, delta_bytes, pairs);
    std::printf("  relayed to the page: %.1f ms, %.0f events/s\n", times.measured_ms,
                reply.events / times.measured_ms * 1e3);
    std::printf("  raw read (baseline): %.1f ms, %.0f events/s equivalent\n", times.baseline_ms,
                reply.events / times.baseline_ms * 1e3);
    std::printf("  events handed to the page: %zu (the deltas of one frame joined)\n", events_delivered);
    std::printf("  ratio relayed / raw: %.2f\n", times.ratio);
    std::printf("  last byte sent to last event delivered: %.3f ms\n", bench::median(tails));
    return 0;
}
