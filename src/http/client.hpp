#pragma once
// The program's one HTTPS client, over libcurl.
//
// TLS is always verified, proxies come from the environment (http_proxy,
// https_proxy, no_proxy), only http and https are spoken, and redirects are
// never followed: a 3xx answer comes back as a response like any other, so a
// bearer token can never travel to a host it was not meant for. A client keeps
// a pool of open connections that every request through it shares; a client is
// safe to use from many threads at once.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace http {

enum class Method { Get, Post, Put, Patch, Delete };

std::string_view method_name(Method method);

// Whether a request may reach the server twice without harm. Only a GET: a
// POST or PATCH must never repeat (a refresh token used twice counts as
// stolen), and a PUT or DELETE that arrives again after it took effect is
// answered as a conflict or as missing. The others are always sent on a
// connection of their own, so that the library never resends them.
bool may_be_resent(Method method);

struct Header {
    std::string name;
    std::string value;
};

// A body written piece by piece as it goes out, so that a large one is never
// copied whole: `read` fills `into` with the bytes from `offset` on and returns
// how many it wrote. It may be asked for the same bytes again.
struct BodySource {
    std::uint64_t size = 0;
    std::function<std::size_t(std::uint64_t offset, std::span<char> into)> read;
};

struct Request {
    Method method = Method::Get;
    std::string url;
    std::vector<Header> headers = {};  // sent in this order
    std::optional<std::string> body = std::nullopt;  // none: no content at all
    std::optional<BodySource> streamed_body = std::nullopt;  // in place of `body`
    // Asked while the exchange runs (at least about once a second, even while
    // nothing arrives); true stops it as a handler's false would.
    std::function<bool()> cancelled = {};
    // The longest body `send` reads for this request; none: the client's setting.
    std::optional<std::uint64_t> max_body_bytes = std::nullopt;

    bool has_body() const { return body || streamed_body; }
};

struct Response {
    unsigned status = 0;
    std::vector<Header> headers;
    std::string body;
    // Set when the connection failed after the head arrived, so that `body`
    // holds only part of what the server meant to send.
    std::optional<std::string> body_error;

    // The first header of that name, compared without regard to case.
    std::optional<std::string_view> header(std::string_view name) const;
    // The whole body, or nothing when it could not be read to its end.
    std::optional<std::string_view> complete_body() const;
};

// Replies of the workspace and the AI services are all far smaller.
inline constexpr std::uint64_t default_max_body_bytes = 16 * 1024 * 1024;

struct Settings {
    std::chrono::milliseconds connect_timeout{10'000};
    // Longest time without progress once the request goes out: sending it, then
    // the wait for the response head, then for each next piece of the body.
    std::chrono::milliseconds read_timeout{30'000};
    // From the start of the request until the body has been read; none: no limit.
    std::optional<std::chrono::milliseconds> total_timeout = std::chrono::milliseconds{60'000};
    long max_idle_connections = 8;
    // The largest body `send` reads into memory; a longer one fails the request
    // with `body_too_large_error`. Streamed bodies are bounded by their reader.
    std::uint64_t max_body_bytes = default_max_body_bytes;
};

// The settings of the client that every backend request shares.
Settings shared_client_settings();
// The settings of the client that carries long streamed replies.
Settings streaming_client_settings();

// Called once when the head of the answer is complete; false stops the transfer.
using HeadHandler = std::function<bool(unsigned status, const std::vector<Header>& headers)>;
// Called for each piece of the body as it arrives; false stops the transfer.
using DataHandler = std::function<bool(std::string_view piece)>;

class Client {
public:
    static std::expected<std::shared_ptr<Client>, std::string> build(Settings settings);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // One exchange, the body read whole into memory. Fails when no answer head
    // arrived: "builder error" when the request cannot be formed, else "error
    // sending request for url ({})"; and when the body is longer than the
    // settings allow (`body_too_large_error`).
    std::expected<Response, std::string> send(const Request& request);

    // One exchange whose body is handed over piece by piece. The result is the
    // response with an empty body (and `body_error` when the body broke off).
    std::expected<Response, std::string> stream(const Request& request, const HeadHandler& on_head,
                                                const DataHandler& on_data);

    const Settings& settings() const { return settings_; }

private:
    struct Pool;
    Client(Settings settings, std::unique_ptr<Pool> pool);

    Settings settings_;
    std::unique_ptr<Pool> pool_;
};

// "response body over the size limit ({limit} bytes) for url ({url})".
std::string body_too_large_error(std::uint64_t limit, std::string_view url);

// True when a header value can be sent as it is: no control character other than tab.
bool is_valid_header_value(std::string_view value);

}  // namespace http
