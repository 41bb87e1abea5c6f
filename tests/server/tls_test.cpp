// zintra-server with --tls-cert/--tls-key: HTTPS and WSS on its own address,
// verified against a self-signed certificate made here for 127.0.0.1, through
// the TLS front to the same endpoints (a notice of a change made over HTTPS
// arrives on the secure realtime socket); plain HTTP to it gets no answer, and
// files that do not load stop the start with a sentence naming them.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <cstdio>
#include <thread>

#include "server_fixture.hpp"

namespace server_tests {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// A P-256 key and a certificate for IP 127.0.0.1 that it signs itself, as PEM files.
void make_self_signed(const std::filesystem::path& cert_file, const std::filesystem::path& key_file)
{
    // An ASSERT_ macro returns from the function it stands in, so the helper returns void and
    // leaves its results in the two files.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    ASSERT_NE(key, nullptr);
    X509* cert = X509_new();
    // The version field counts from zero: 2 means X.509 v3, the version that may carry the
    // extensions added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour ago until a day from now, in seconds, so a small step of the clock does
    // not make it "not yet valid".
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // The issuer equal to the subject is what makes it self-signed. The name belongs to the
    // certificate and is not freed here.
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    // For an IP address the client's check looks at the subject alternative names, not at the CN,
    // so the address must stand here too. CA:TRUE marks the certificate as one that may issue
    // others, here itself.
    for (auto [id, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, {NID_basic_constraints, "CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value);
        // X509_add_ext stores a copy, so the extension made here is still ours to free.
        X509_add_ext(cert, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signing comes last because the signature covers every field and extension set above. It
    // returns the signature's size, so anything above 0 is success.
    ASSERT_GT(X509_sign(cert, key, EVP_sha256()), 0);
    FILE* out = std::fopen(cert_file.c_str(), "w");
    PEM_write_X509(out, cert);
    std::fclose(out);
    out = std::fopen(key_file.c_str(), "w");
    // No cipher and no passphrase: the key is written unencrypted, so loading it asks for nothing.
    PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
    X509_free(cert);
    EVP_PKEY_free(key);
}

// Runs the fixture's server with a certificate made for the test. The client side loads that same
// file as its only trust, so a handshake succeeds only with the server that holds the matching
// key.
class Tls : public ServerTest {
protected:
    void configure(server_main::Config& config) override
    {
        config.tls_cert = folder_ / "cert.pem";
        config.tls_key = folder_ / "key.pem";
        make_self_signed(config.tls_cert, config.tls_key);
    }

    // A client that trusts only the certificate made above and checks it names 127.0.0.1.
    std::unique_ptr<beast::ssl_stream<beast::tcp_stream>> connect()
    {
        // The context is set up before the stream is made, because a stream takes its verify mode
        // from the context at its creation.
        trust_.load_verify_file(config_.tls_cert.string());
        trust_.set_verify_mode(ssl::verify_peer);
        auto stream = std::make_unique<beast::ssl_stream<beast::tcp_stream>>(io_, trust_);
        // Verifying the chain alone would accept the certificate under any address; this callback
        // adds the check of the name.
        stream->set_verify_callback(ssl::host_name_verification("127.0.0.1"));
        // TCP connects first, then TLS runs over it. These overloads throw, so a failed connect or
        // handshake fails the test at once.
        beast::get_lowest_layer(*stream).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server_->port()));
        stream->handshake(ssl::stream_base::client);
        return stream;
    }

    // Each call opens its own TLS connection for one HTTP/1.1 exchange and drops it on return.
    // Without a body, neither a content type nor a length is sent.
    bhttp::response<bhttp::string_body> send(bhttp::verb method, const std::string& target, const std::string& body,
                                             const std::string& token = "")
    {
        auto stream = connect();
        bhttp::request<bhttp::string_body> request{method, target, 11};
        request.set(bhttp::field::host, "127.0.0.1");
        if (!token.empty())
            request.set(bhttp::field::authorization, "Bearer " + token);
        if (!body.empty()) {
            request.set(bhttp::field::content_type, "application/json");
            request.body() = body;
            request.prepare_payload();
        }
        bhttp::write(*stream, request);
        beast::flat_buffer buffer;
        bhttp::response<bhttp::string_body> response;
        bhttp::read(*stream, buffer, response);
        return response;
    }

    // Only blocking calls use it, so nothing has to run it.
    asio::io_context io_;
    ssl::context trust_{ssl::context::tls_client};
};

TEST_P(Tls, HttpsAndWssServeTheSameEndpointsUnderTheServersCertificate)
{
    EXPECT_EQ(send(bhttp::verb::get, "/healthz", "").result_int(), 200u);
    auto registered =
        send(bhttp::verb::post, "/v1/auth/register", sign_in_body(unique_email(), "a long enough password"));
    ASSERT_EQ(registered.result_int(), 201u) << registered.body();
    const std::string token = json::Value::parse(registered.body())["accessToken"];

    // The TLS stream, its handshake done, is moved out of the pointer into the WebSocket, which
    // speaks over the same connection.
    beast::websocket::stream<beast::ssl_stream<beast::tcp_stream>> socket(std::move(*connect()));
    // The decorator adds the token to the upgrade request, so it must be set before the handshake.
    socket.set_option(beast::websocket::stream_base::decorator([&token](beast::websocket::request_type& request) {
        request.set(bhttp::field::authorization, "Bearer " + token);
    }));
    // The socket is open before the PUT, so the notice of that change has a listener.
    socket.handshake("127.0.0.1", "/v1/realtime/ws");
    auto put = send(bhttp::verb::put, "/v1/workspace/tasks/t1",
                    R"({"id":"t1","title":"Over TLS","createdAt":1,"updatedAt":2})", token);
    ASSERT_EQ(put.result_int(), 200u) << put.body();
    beast::flat_buffer frame;
    socket.read(frame);
    json::Value notice = json::Value::parse(beast::buffers_to_string(frame.data()));
    EXPECT_EQ(notice["collection"], "tasks");
    EXPECT_EQ(notice["objectId"], "t1");
    EXPECT_EQ(notice["op"], "upsert");
}

TEST_P(Tls, AServerOnTlsRunsAutomationsToo)
{
    auto registered =
        send(bhttp::verb::post, "/v1/auth/register", sign_in_body(unique_email(), "a long enough password"));
    ASSERT_EQ(registered.result_int(), 201u) << registered.body();
    const std::string token = json::Value::parse(registered.body())["accessToken"];
    auto saved = send(bhttp::verb::put, "/v1/workspace/automations/a1",
                      R"({"id":"a1","title":"Recap","instruction":"Sum up.","trigger":{"kind":"manual"},)"
                      R"("delivery":{"mode":"silent"},"createdAt":1,"updatedAt":2})",
                      token);
    ASSERT_EQ(saved.result_int(), 200u) << saved.body();
    // 202 says only that the run is queued; it is carried out later, hence the polling below.
    auto queued = send(bhttp::verb::post, "/v1/automations/a1/run", "{}", token);
    ASSERT_EQ(queued.result_int(), 202u) << queued.body();
    const std::string run_id = json::Value::parse(queued.body())["runId"];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool recorded = false;
    while (!recorded && std::chrono::steady_clock::now() < deadline) {
        // The parsed list is a temporary that the range-for keeps alive for the whole loop.
        for (const auto& run :
             json::Value::parse(send(bhttp::verb::get, "/v1/workspace/automationRuns", "", token).body()))
            recorded = recorded || run["id"] == run_id;
        if (!recorded)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(recorded) << "the run was never carried out";
}

// Connecting and writing succeed at the TCP level; only the read has to fail, whether the server
// closes or sends bytes that are no HTTP response.
TEST_P(Tls, PlainHttpToTheSecurePortGetsNoAnswer)
{
    beast::tcp_stream stream(io_);
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server_->port()));
    bhttp::request<bhttp::string_body> request{bhttp::verb::get, "/healthz", 11};
    request.set(bhttp::field::host, "127.0.0.1");
    bhttp::write(stream, request);
    beast::flat_buffer buffer;
    bhttp::response<bhttp::string_body> response;
    beast::error_code error;
    bhttp::read(stream, buffer, response, error);
    EXPECT_TRUE(error) << "answered " << response.result_int();
}

// The certificate from the first start still loads, so the missing key is the only reason for the
// refusal. The second start gets a runtime of its own, stopped at the end.
TEST_P(Tls, CertificateFilesThatDoNotLoadStopTheStartWithTheirName)
{
    stop_server();
    config_.tls_key = folder_ / "missing-key.pem";
    io_runtime::IoRuntime runtime(1);
    auto refused = server_main::Server::start(config_, runtime);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("cannot load the TLS key " + config_.tls_key.string())) << refused.error();
    runtime.stop();
}

INSTANTIATE_TEST_SUITE_P(Stores, Tls, ::testing::Values("sqlite"));

}  // namespace
}  // namespace server_tests
