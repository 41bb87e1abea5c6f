/*
 * Runs HTTP exchanges over libcurl's easy interface, one blocking transfer per call on the
 * caller's thread. `Client::build` sets up a share handle whose locks let transfers on several
 * threads reuse connections, DNS answers and TLS sessions. `stream` checks the URL and headers,
 * configures a handle and runs it, while the callbacks write what arrives into a `Transfer` on its
 * stack. A callback ends a transfer early by setting a flag there and returning a value libcurl
 * takes as an abort; afterwards `stream` reads those flags to choose between a response, a partial
 * response and an error.
 */
#include "http/client.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <mutex>

namespace http {
namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b)
{
    // The size check comes first because the three-iterator `std::equal` trusts `b` to be at least
    // as long as `a`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: `std::tolower` is undefined for a negative `char`, which a byte
               // above 0x7f may be.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool is_token_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_valid_header_name(std::string_view name)
{
    // The empty name needs its own test, since `all_of` is true for an empty range.
    return !name.empty() && std::all_of(name.begin(), name.end(), is_token_char);
}

std::string_view trim_ows(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // Line ends are cut at the back only: the part after the colon of "Content-Type:
    // text/html\r\n" comes out as "text/html".
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// The proxy exceptions of the environment, plus the loopback addresses: a
// request to this machine never travels through a proxy.
const std::string& proxy_exceptions()
{
    // Built on first use and kept for the life of the process, so later changes to the environment
    // have no effect.
    static const std::string exceptions = [] {
        std::string list;
        for (const char* name : {"no_proxy", "NO_PROXY"}) {
            if (const char* value = std::getenv(name); value && *value) {
                list = value;
                break;
            }
        }
        // libcurl takes "*" as "no proxy for any host" only when it is the whole list, so nothing
        // may be appended to it.
        if (list == "*")
            return list;
        if (!list.empty())
            list += ',';
        return list + "localhost,127.0.0.1,::1";
    }();
    return exceptions;
}

void initialise_curl_once()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

using SteadyClock = std::chrono::steady_clock;

// What one transfer collects while libcurl runs it.
struct Transfer {
    Response response;
    // Keeps the head handler from being called a second time, by a later blank line or by `stream`
    // after the run.
    bool head_done = false;
    bool stopped_by_caller = false;
    bool read_timed_out = false;
    bool body_too_large = false;
    std::uint64_t max_body_bytes = default_max_body_bytes;
    CURL* handle = nullptr;
    // The three pointers refer to the caller's functions, which must outlive the transfer; null
    // means none was given.
    const HeadHandler* on_head = nullptr;
    const DataHandler* on_data = nullptr;
    const std::function<bool()>* cancelled = nullptr;

    // The read time-out: the longest time without a byte moving either way once
    // the request has started to go out.
    std::chrono::milliseconds read_timeout{};
    // The epoch value means that the read time-out is not running yet; `on_progress` tests for it.
    SteadyClock::time_point last_progress{};
    curl_off_t last_sent = 0;
    curl_off_t last_received = 0;

    void note_progress() { last_progress = SteadyClock::now(); }

    bool finish_head()
    {
        head_done = true;
        if (on_head && !(*on_head)(response.status, response.headers)) {
            stopped_by_caller = true;
            return false;
        }
        return true;
    }
};

// libcurl calls this once per header line, line end included. Any return other than the full
// length aborts the transfer.
std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.note_progress();
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new status line: an interim answer (100 Continue) may have come first.
        transfer.response.headers.clear();
        auto space = line.find(' ');
        // For "HTTP/1.1 404 Not Found" the first space is at 8, so the three characters from 9 on
        // give 404. A status line without a space gives 0.
        transfer.response.status =
            space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
        return line.size();
    }
    if (line == "\r\n" || line == "\n") {
        // The blank line ends a head only from status 200 up; after an interim 100 the real status
        // line is still to come.
        if (transfer.response.status >= 200 && !transfer.head_done && !transfer.finish_head())
            return 0;
        return line.size();
    }
    // Only the first colon splits the line, so a value such as a URL keeps its own colons. A line
    // without a colon is skipped.
    auto colon = line.find(':');
    if (colon != std::string_view::npos)
        transfer.response.headers.push_back(
            Header{std::string(trim_ows(line.substr(0, colon))), std::string(trim_ows(line.substr(colon + 1)))});
    return line.size();
}

struct BodyReading {
    const BodySource* source = nullptr;
    std::uint64_t offset = 0;
};

std::size_t on_body_read(char* into, std::size_t size, std::size_t count, void* user)
{
    auto& reading = *static_cast<BodyReading*>(user);
    // Never asks for more than is left. A 100000-byte source read through a 65536-byte buffer
    // gives 65536, then 34464, then 0, which ends the body. `read` must not report more than the
    // span holds, or the next subtraction would wrap around.
    auto room = std::min<std::uint64_t>(size * count, reading.source->size - reading.offset);
    auto written = reading.source->read(reading.offset, std::span(into, static_cast<std::size_t>(room)));
    reading.offset += written;
    return written;
}

std::size_t on_body_data(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.note_progress();
    std::string_view piece(data, size * count);
    // With a data handler the pieces are not kept: `response.body` stays empty and
    // `max_body_bytes` is not applied.
    if (transfer.on_data) {
        if (!(*transfer.on_data)(piece)) {
            transfer.stopped_by_caller = true;
            return 0;
        }
        return piece.size();
    }
    // Written as a subtraction so that nothing can overflow; the body never exceeds the limit, so
    // the difference never wraps. With a limit of 10 and 8 bytes held, a piece of 3 is refused (3
    // > 2) and one of 2 still fits.
    if (piece.size() > transfer.max_body_bytes - transfer.response.body.size()) {
        transfer.body_too_large = true;
        return 0;
    }
    transfer.response.body.append(piece);
    return piece.size();
}

// libcurl's own stall detection averages the speed over several seconds and
// counts the upload, so a request with a body would wait longer than one
// without; the time-out is kept here instead, from the bytes that move. Until
// the connection stands, the connect time-out rules.
int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent)
{
    auto& transfer = *static_cast<Transfer*>(user);
    // Asked before the time-out logic, so that a caller can also stop a transfer that is still
    // connecting.
    if (transfer.cancelled && (*transfer.cancelled)()) {
        transfer.stopped_by_caller = true;
        return 1;
    }
    // The clock starts once libcurl reports a pretransfer time, or earlier if a header line
    // arrives; time spent on DNS, connecting and TLS is not counted.
    if (transfer.last_progress == SteadyClock::time_point{}) {
        curl_off_t request_started = 0;
        curl_easy_getinfo(transfer.handle, CURLINFO_PRETRANSFER_TIME_T, &request_started);
        if (request_started > 0)
            transfer.note_progress();
        return 0;
    }
    // Movement in either direction restarts the time-out, so a long upload does not run into it
    // while bytes still go out.
    if (received != transfer.last_received || sent != transfer.last_sent) {
        transfer.last_received = received;
        transfer.last_sent = sent;
        transfer.note_progress();
        return 0;
    }
    if (SteadyClock::now() - transfer.last_progress > transfer.read_timeout) {
        transfer.read_timed_out = true;
        return 1;
    }
    return 0;
}

bool is_builder_failure(CURLcode code)
{
    return code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_BAD_FUNCTION_ARGUMENT;
}

bool is_http_url(std::string_view url)
{
    // A dedicated parse rather than a prefix test: text libcurl cannot parse fails, and so does a
    // well-formed address of another scheme such as ftp. The scheme string belongs to libcurl's
    // allocator and is released with `curl_free`.
    CURLU* parsed = curl_url();
    bool ok = curl_url_set(parsed, CURLUPART_URL, std::string(url).c_str(), 0) == CURLUE_OK;
    char* scheme = nullptr;
    if (ok && curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
        ok = std::string_view(scheme) == "http" || std::string_view(scheme) == "https";
        curl_free(scheme);
    }
    curl_url_cleanup(parsed);
    return ok;
}

std::expected<HeaderList, std::string> build_header_list(const Request& request)
{
    curl_slist* list = nullptr;
    auto append = [&](const std::string& line) { list = curl_slist_append(list, line.c_str()); };
    bool has_content_type = false;
    for (const auto& header : request.headers) {
        // A line break in a name or value would start a header of its own, so one bad header fails
        // the whole request. The list is freed by hand here because `HeaderList` takes ownership
        // only at the end.
        if (!is_valid_header_name(header.name) || !is_valid_header_value(header.value)) {
            curl_slist_free_all(list);
            return std::unexpected(fmt::format("builder error for url ({})", request.url));
        }
        has_content_type = has_content_type || equal_ignoring_case(header.name, "content-type");
        // libcurl reads "Name:" as an order to drop that header; "Name;" is its form for sending
        // one with an empty value.
        append(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
    }
    // libcurl would otherwise add its own form content type and a 100-continue wait.
    if (request.has_body() && !has_content_type)
        append("Content-Type:");
    append("Expect:");
    return HeaderList(list);
}

}  // namespace

bool may_be_resent(Method method) { return method == Method::Get; }

std::string_view method_name(Method method)
{
    switch (method) {
    case Method::Get:
        return "GET";
    case Method::Post:
        return "POST";
    case Method::Put:
        return "PUT";
    case Method::Patch:
        return "PATCH";
    case Method::Delete:
        return "DELETE";
    }
    return "GET";
}

std::string body_too_large_error(std::uint64_t limit, std::string_view url)
{
    return fmt::format("response body over the size limit ({} bytes) for url ({})", limit, url);
}

bool is_valid_header_value(std::string_view value)
{
    return std::none_of(value.begin(), value.end(), [](char c) {
        // Compared as unsigned, so bytes from 0x80 up, such as those of UTF-8 text, pass; as a
        // signed `char` they would be negative and fall under 0x20.
        auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7f;
    });
}

// The view points into this response and is valid only while its headers stay unchanged.
std::optional<std::string_view> Response::header(std::string_view name) const
{
    for (const auto& entry : headers)
        if (equal_ignoring_case(entry.name, name))
            return entry.value;
    return std::nullopt;
}

std::optional<std::string_view> Response::complete_body() const
{
    // An empty body that arrived whole gives an empty view, not nullopt; callers can tell the two
    // apart.
    if (body_error)
        return std::nullopt;
    return body;
}

Settings shared_client_settings() { return Settings{}; }

Settings streaming_client_settings()
{
    Settings settings;
    settings.read_timeout = std::chrono::milliseconds{180'000};
    // A streamed reply may go on for as long as pieces keep coming; only 180 seconds of silence
    // end it.
    settings.total_timeout = std::nullopt;
    settings.max_idle_connections = 2;
    return settings;
}

// Connections, DNS answers and TLS sessions are shared by every transfer of one
// client; libcurl asks for a lock around each use of the shared data.
struct Client::Pool {
    CURLSH* share = nullptr;
    // One mutex per kind of data, so a DNS lookup does not wait for a thread that holds the
    // connection cache.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user)
    {
        static_cast<Pool*>(user)->locks[data].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<Pool*>(user)->locks[data].unlock(); }

    ~Pool()
    {
        // Runs before the members are destroyed, so the mutexes still exist if libcurl calls the
        // lock functions during the cleanup.
        if (share)
            curl_share_cleanup(share);
    }
};

std::expected<std::shared_ptr<Client>, std::string> Client::build(Settings settings)
{
    initialise_curl_once();
    auto pool = std::make_unique<Pool>();
    pool->share = curl_share_init();
    if (!pool->share)
        return std::unexpected("could not create the connection pool");
    bool ok = curl_share_setopt(pool->share, CURLSHOPT_LOCKFUNC, &Pool::lock) == CURLSHE_OK &&
              curl_share_setopt(pool->share, CURLSHOPT_UNLOCKFUNC, &Pool::unlock) == CURLSHE_OK &&
              curl_share_setopt(pool->share, CURLSHOPT_USERDATA, pool.get()) == CURLSHE_OK &&
              curl_share_setopt(pool->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) == CURLSHE_OK &&
              curl_share_setopt(pool->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
              curl_share_setopt(pool->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
    if (!ok)
        return std::unexpected("could not configure the connection pool");
    // The constructor is private, so `std::make_shared` could not call it.
    return std::shared_ptr<Client>(new Client(settings, std::move(pool)));
}

Client::Client(Settings settings, std::unique_ptr<Pool> pool)
    : settings_(settings)
    , pool_(std::move(pool))
{
}

// Defined here because `Pool` is complete only in this file, and destroying the `unique_ptr` needs
// the full type.
Client::~Client() = default;

// Without handlers, `stream` gathers the body in the response, up to the size limit.
std::expected<Response, std::string> Client::send(const Request& request) { return stream(request, nullptr, nullptr); }

std::expected<Response, std::string> Client::stream(const Request& request, const HeadHandler& on_head,
                                                    const DataHandler& on_data)
{
    if (!is_http_url(request.url))
        return std::unexpected("builder error");
    // Declared before the easy handle and so destroyed after it; libcurl uses the list without
    // copying it.
    auto headers = build_header_list(request);
    if (!headers)
        return std::unexpected(headers.error());

    EasyHandle easy(curl_easy_init());
    if (!easy)
        return std::unexpected(fmt::format("builder error for url ({})", request.url));
    CURL* handle = easy.get();
    Transfer transfer;
    transfer.on_head = on_head ? &on_head : nullptr;
    transfer.on_data = on_data ? &on_data : nullptr;
    transfer.cancelled = request.cancelled ? &request.cancelled : nullptr;

    transfer.read_timeout = settings_.read_timeout;
    transfer.max_body_bytes = request.max_body_bytes.value_or(settings_.max_body_bytes);
    transfer.handle = handle;

    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_SHARE, pool_->share);
    // Keeps libcurl from using signals for its time-outs, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_NOPROXY, proxy_exceptions().c_str());
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_MAXCONNECTS, settings_.max_idle_connections);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connect_timeout.count()));
    if (settings_.total_timeout)
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.total_timeout->count()));
    // Progress calls are off by default; without this line neither `cancelled` nor the read
    // time-out would work.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    // libcurl sends a request again by itself when a reused connection closes
    // before any answer; only a request that may safely arrive twice may ride
    // on one. Every other gets a connection of its own.
    if (!may_be_resent(request.method))
        curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers->get());
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &on_header_line);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &on_body_data);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    if (request.method == Method::Get) {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else {
        // Replaces only the method word; whether a body is sent is decided by the options below.
        // libcurl copies the string, so a temporary will do.
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, std::string(method_name(request.method)).c_str());
    }
    if (request.body) {
        // The explicit size lets a body contain NUL bytes. The bytes themselves are not copied, so
        // `request.body` must stay untouched until the transfer ends.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body->data());
    }
    BodyReading reading{request.streamed_body ? &*request.streamed_body : nullptr};
    if (request.streamed_body) {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.streamed_body->size));
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, &on_body_read);
        curl_easy_setopt(handle, CURLOPT_READDATA, &reading);
    }

    CURLcode code = curl_easy_perform(handle);
    // Checked first: the head has arrived by then, so the later branches would return the cut body
    // as a partial response.
    if (transfer.body_too_large)
        return std::unexpected(body_too_large_error(transfer.max_body_bytes, request.url));
    // A stop asked for by the caller counts as success, so the response carries no `body_error`.
    if (code == CURLE_OK || transfer.stopped_by_caller) {
        if (!transfer.head_done)
            transfer.finish_head();
        return std::move(transfer.response);
    }
    if (transfer.head_done) {
        // With the head already in, the failure is kept in the response, so that the caller still
        // gets the status and headers.
        transfer.response.body_error = transfer.read_timed_out ? "operation timed out" : curl_easy_strerror(code);
        return std::move(transfer.response);
    }
    if (is_builder_failure(code))
        return std::unexpected(fmt::format("builder error for url ({})", request.url));
    return std::unexpected(fmt::format("error sending request for url ({})", request.url));
}

}  // namespace http
