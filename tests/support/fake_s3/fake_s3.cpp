/*
 * Keeps objects in a map and serves them over HTTP from a thread of its own. Each request goes
 * through one method that, under the mutex, checks the signature headers, takes the key from the
 * path and acts on the map. The test's thread reads the objects and the count of refusals through
 * the same mutex and gets copies. The bucket and the access key are set before the server starts
 * and do not change after that.
 */
#include "fake_s3/fake_s3.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <fmt/format.h>
#include <openssl/sha.h>

#include <thread>

#include "loopback_http/server.hpp"

namespace fake_s3 {
namespace {

using loopback_http::Answer;
using loopback_http::Response;

// Gives 64 lower-case hex digits, the form that x-amz-content-sha256 is compared with. The 02
// keeps the leading zero of small bytes: 10 becomes "0a", not "a".
std::string sha256_hex(const std::string& bytes)
{
    unsigned char hash[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), hash);
    std::string hex;
    for (unsigned char byte : hash)
        hex += fmt::format("{:02x}", byte);
    return hex;
}

Response error(unsigned status, const std::string& code)
{
    return {status,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>" + code + "</Code></Error>",
            "application/xml",
            {}};
}

}  // namespace

struct FakeS3::State {
    std::string bucket;
    std::string access_key_id;
    mutable std::mutex mutex;
    std::map<std::string, std::string> objects;
    std::size_t refused = 0;

    // Whether the request carries a Signature Version 4 for this store's key.
    bool signed_for_us(const loopback_http::Request& request) const
    {
        const auto authorization = request.header("Authorization");
        const auto content_hash = request.header("x-amz-content-sha256");
        if (!authorization || !request.header("x-amz-date") || !content_hash)
            return false;
        // The slash after the key id makes the match exact, so a longer id that merely begins with
        // this one is refused. Date and region are not compared.
        if (!authorization->starts_with("AWS4-HMAC-SHA256 Credential=" + access_key_id + "/") ||
            !authorization->contains("/s3/aws4_request") || !authorization->contains("Signature="))
            return false;
        // A client that declares its payload unsigned passes without a hash; otherwise the hash
        // has to be that of the body received.
        return *content_hash == "UNSIGNED-PAYLOAD" || *content_hash == sha256_hex(request.body);
    }

    Response answer(const loopback_http::Request& request)
    {
        // Held for the whole request, so a reader sees the map before or after a request, not in
        // between.
        std::lock_guard lock(mutex);
        // Checked before the path, so a badly signed request counts as refused even when its
        // bucket is wrong too.
        if (!signed_for_us(request)) {
            ++refused;
            return error(403, "SignatureDoesNotMatch");
        }
        // With the bucket "b", the path "/b/x/y" gives the key "x/y", slashes kept. "/b/" alone
        // names no object and gets the same 404 as another bucket.
        const std::string prefix = "/" + bucket + "/";
        if (!request.path.starts_with(prefix) || request.path.size() == prefix.size())
            return error(404, "NoSuchBucket");
        const std::string key = request.path.substr(prefix.size());
        if (request.method == "PUT") {
            objects[key] = request.body;
            // The tag is the first 32 hex digits of the body's SHA-256 in quotes, so equal bodies
            // get equal tags.
            return {200, "", "", {{"ETag", "\"" + sha256_hex(request.body).substr(0, 32) + "\""}}};
        }
        auto found = objects.find(key);
        // Deleting a key that is not there also answers 204, as S3 does, so a repeated delete
        // succeeds.
        if (request.method == "DELETE") {
            if (found != objects.end())
                objects.erase(found);
            return {204, "", "", {}};
        }
        // An answer to HEAD carries no body, so the error document is left out for it.
        if (found == objects.end())
            return request.method == "HEAD" ? Response{404, "", "", {}} : error(404, "NoSuchKey");
        if (request.method == "HEAD")
            return {200, "", "", {}};
        if (request.method == "GET")
            return {200, found->second, "application/octet-stream", {}};
        return error(405, "MethodNotAllowed");
    }
};

struct FakeS3::Server {
    explicit Server(std::shared_ptr<State> state_in)
        : state(std::move(state_in))
        , http(
              io.get_executor(),
              [this](loopback_http::Request request) -> boost::asio::awaitable<Answer> {
                  co_return Answer::respond(state->answer(request));
              },
              0, options())
    {
        // Started last, once the members it uses exist.
        thread = std::thread([this] { io.run(); });
    }
    // The thread has to be joined before the members go, as it runs `io` and, through it, `http`.
    ~Server()
    {
        work.reset();
        io.stop();
        thread.join();
    }

    static loopback_http::Options options()
    {
        loopback_http::Options options;
        options.server_name = "fake-s3";
        // Comes to 67,108,864, so that large objects can be stored in one PUT.
        options.body_limit = 64u << 20;
        return options;
    }

    std::shared_ptr<State> state;
    boost::asio::io_context io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work{io.get_executor()};
    loopback_http::Server http;
    std::thread thread;
};

FakeS3::FakeS3(std::string bucket, std::string access_key_id)
    : state_(std::make_shared<State>())
{
    state_->bucket = std::move(bucket);
    state_->access_key_id = std::move(access_key_id);
    // Made after the state is filled, because the server's thread starts in its constructor and
    // reads both values without further setup.
    server_ = std::make_unique<Server>(state_);
}

FakeS3::~FakeS3() { server_.reset(); }

std::string FakeS3::endpoint() const { return fmt::format("http://127.0.0.1:{}", server_->http.port()); }

// Any secret and any region get through, since signed_for_us compares neither.
s3_client::BucketSettings FakeS3::settings(std::string secret) const
{
    return {endpoint(), state_->bucket, "eu-central-1", state_->access_key_id, std::move(secret)};
}

std::map<std::string, std::string> FakeS3::objects() const
{
    std::lock_guard lock(state_->mutex);
    return state_->objects;
}

std::size_t FakeS3::refused() const
{
    std::lock_guard lock(state_->mutex);
    return state_->refused;
}

}  // namespace fake_s3
