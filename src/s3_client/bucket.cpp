/*
 * Stores, fetches, probes and deletes objects over HTTP with libcurl. The four public operations
 * go through send, which builds, signs and performs one request on a fresh handle and returns
 * whatever status the store answered. An error from send means that no usable reply came; judging
 * the status is left to each caller, which turns an unwanted one into text through failure. The
 * settings do not change after construction and no connection is kept between calls.
 */
#include "s3_client/bucket.hpp"

#include <curl/curl.h>
#include <openssl/sha.h>

#include <memory>
#include <mutex>

namespace s3_client {
namespace {

// A reply longer than any object this client stores is cut off as a failure.
constexpr std::size_t max_reply_bytes = 64u << 20;

struct Received {
    std::string body;
    // Tells an oversized reply from other transfer errors, because libcurl reports both as a
    // failed transfer.
    bool too_long = false;
};

// The libcurl write callback, called once per piece of the body. Returning a count other than the
// one offered makes libcurl abort, so 0 stops the transfer. The limit is 67108864 bytes; a body of
// exactly that size still passes.
std::size_t keep(char* data, std::size_t size, std::size_t count, void* into)
{
    auto& received = *static_cast<Received*>(into);
    const std::size_t bytes = size * count;
    if (received.body.size() + bytes > max_reply_bytes) {
        received.too_long = true;
        return 0;
    }
    received.body.append(data, bytes);
    return bytes;
}

std::string sha256_hex(std::string_view bytes)
{
    unsigned char hash[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), hash);
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : hash) {
        // High half first: byte 0xa7 gives 'a' (10) and then '7'.
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// Global set-up must not run twice at once, which could happen if threads made their first Bucket
// together; call_once makes the others wait.
void start_curl_once()
{
    static std::once_flag started;
    std::call_once(started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Bucket::Bucket(BucketSettings settings)
    : settings_(std::move(settings))
{
    // send adds its own slash after the endpoint, so one left here would double it in the URL and
    // in the signed path.
    while (settings_.endpoint.ends_with('/'))
        settings_.endpoint.pop_back();
    start_curl_once();
}

std::expected<Bucket::Reply, std::string> Bucket::send(std::string_view method, std::string_view key,
                                                       std::string_view body) const
{
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return std::unexpected("cannot start a request to the object store");
    const std::string url = settings_.endpoint + "/" + settings_.bucket + "/" + std::string(key);
    // Provider, region and service for the signature, for example "aws:amz:us-east-1:s3".
    const std::string signing = "aws:amz:" + settings_.region + ":s3";
    const std::string credentials = settings_.access_key_id + ":" + settings_.secret_access_key;
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, curl_slist_free_all);
    // curl_slist_append takes the old list and returns its head, so ownership is released before
    // the call and taken up again after it.
    auto add_header = [&](const char* header) { headers.reset(curl_slist_append(headers.release(), header)); };
    // S3 wants the body's hash named and signed (libcurl signs the headers it is given).
    const std::string content_hash = "x-amz-content-sha256: " + sha256_hex(body);
    add_header(content_hash.c_str());
    Received received;
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_AWS_SIGV4, signing.c_str());
    curl_easy_setopt(handle, CURLOPT_USERPWD, credentials.c_str());
    // Keeps libcurl from using signals for its timeouts, which is unsuitable in a threaded
    // program.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 10L);
    // Seconds for the whole transfer, connecting included.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 120L);
    // A store on this machine is reached directly even when the environment names a proxy.
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, keep);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
    if (method == "PUT") {
        // The body as given, so that its hash is signed with the request.
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "PUT");
        // libcurl keeps this pointer without copying, so the caller's bytes must last until the
        // transfer ends. The size is passed separately because the data may contain zero bytes.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        // Without this, libcurl would label the body as form data.
        add_header("Content-Type: application/octet-stream");
        // A header name without a value removes the header, so large uploads do not wait for a
        // "100 Continue" reply.
        add_header("Expect:");
    } else if (method == "HEAD") {
        // Also tells libcurl to expect no body after the headers. GET needs no branch, being the
        // default.
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (method == "DELETE") {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "DELETE");
    }
    // The list is not copied either, so it is handed over after the last add_header and stays
    // owned by headers during the transfer.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    const CURLcode done = curl_easy_perform(handle);
    // Tested before the curl code, because stopping in keep also sets one and would be reported as
    // an unreachable store.
    if (received.too_long)
        return std::unexpected("the object store's reply is too long");
    if (done != CURLE_OK)
        return std::unexpected("cannot reach the object store at " + settings_.endpoint + ": " +
                               curl_easy_strerror(done));
    Reply reply;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    reply.body = std::move(received.body);
    return reply;
}

std::string Bucket::failure(std::string_view method, std::string_view key, const Reply& reply) const
{
    // At most 300 bytes of the reply are quoted. A HEAD reply has no body, so its message ends
    // after the colon.
    return "the object store answered " + std::to_string(reply.status) + " to " + std::string(method) + " " +
           settings_.bucket + "/" + std::string(key) + ": " + reply.body.substr(0, 300);
}

std::expected<void, std::string> Bucket::put(std::string_view key, std::string_view bytes) const
{
    auto reply = send("PUT", key, bytes);
    if (!reply)
        return std::unexpected(reply.error());
    // Integer division accepts 200 to 299. Redirects are not followed, so a 307 gives 3 and counts
    // as a failure.
    if (reply->status / 100 != 2)
        return std::unexpected(failure("PUT", key, *reply));
    return {};
}

std::expected<std::optional<std::string>, std::string> Bucket::get(std::string_view key) const
{
    auto reply = send("GET", key, {});
    if (!reply)
        return std::unexpected(reply.error());
    // Tested before the general check, so that a missing object is not an error. An empty object
    // differs from it by giving an empty string.
    if (reply->status == 404)
        return std::nullopt;
    if (reply->status / 100 != 2)
        return std::unexpected(failure("GET", key, *reply));
    return std::move(reply->body);
}

std::expected<bool, std::string> Bucket::exists(std::string_view key) const
{
    auto reply = send("HEAD", key, {});
    if (!reply)
        return std::unexpected(reply.error());
    if (reply->status == 404)
        return false;
    if (reply->status / 100 != 2)
        return std::unexpected(failure("HEAD", key, *reply));
    return true;
}

std::expected<void, std::string> Bucket::remove(std::string_view key) const
{
    auto reply = send("DELETE", key, {});
    if (!reply)
        return std::unexpected(reply.error());
    // Accepting 404 lets a removal be repeated after an uncertain first attempt.
    if (reply->status / 100 != 2 && reply->status != 404)
        return std::unexpected(failure("DELETE", key, *reply));
    return {};
}

}  // namespace s3_client
