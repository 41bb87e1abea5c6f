// A wss:// connection trusts only certificates the system trusts for the
// host: a server with a self-signed certificate is refused before any
// upgrade request (and so before the bearer token) is sent.
#include "ws_client/socket.hpp"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// A fresh key and a self-signed certificate for 127.0.0.1, as PEM texts.
std::pair<std::string, std::string> self_signed_certificate()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from now for an hour, so the dates give no reason to refuse it; what remains is that
    // no trusted authority vouches for it.
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    // The name belongs to the certificate, so it is edited in place and not freed separately.
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer and subject being the same name, together with signing by its own key, is what makes
    // the certificate self-signed.
    X509_set_issuer_name(certificate, name);
    // Signing comes last because the signature covers the fields set above; a later change would
    // invalidate it.
    X509_sign(certificate, key, EVP_sha256());

    auto to_text = [](auto write) {
        BIO* bio = BIO_new(BIO_s_mem());
        write(bio);
        char* data = nullptr;
        long size = BIO_get_mem_data(bio, &data);
        // The data pointer refers to memory owned by the BIO, so the text is copied out before the
        // BIO is freed.
        std::string text(data, static_cast<std::size_t>(size));
        BIO_free(bio);
        return text;
    };
    std::string key_pem =
        to_text([&](BIO* bio) { PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); });
    std::string certificate_pem = to_text([&](BIO* bio) { PEM_write_bio_X509(bio, certificate); });
    X509_free(certificate);
    EVP_PKEY_free(key);
    return {key_pem, certificate_pem};
}

// Runs a TLS server and the client on one io_context. The server records how far the client got:
// whether the handshake completed and how many bytes of a request followed.
TEST(BackendSocketTls, RefusesACertificateTheSystemDoesNotTrust)
{
    auto [key_pem, certificate_pem] = self_signed_certificate();
    ssl::context server_tls(ssl::context::tls_server);
    server_tls.use_private_key(asio::buffer(key_pem), ssl::context::pem);
    server_tls.use_certificate(asio::buffer(certificate_pem), ssl::context::pem);

    asio::io_context io;
    // Port 0 lets the system choose a free port, which is read back for the client's URL.
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    auto port = acceptor.local_endpoint().port();
    std::atomic<bool> server_handshake_done{false};
    std::atomic<std::size_t> request_bytes{0};
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            // as_tuple returns the error as a value, so a failed accept, handshake or read does
            // not throw out of the coroutine.
            auto [accept_error, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
            if (accept_error)
                co_return;
            ssl::stream<tcp::socket> stream(std::move(socket), server_tls);
            auto [handshake_error] =
                co_await stream.async_handshake(ssl::stream_base::server, asio::as_tuple(asio::use_awaitable));
            // The server's side completes only after the client's last handshake message, which a
            // client that rejects the certificate does not send.
            server_handshake_done = !handshake_error;
            if (handshake_error)
                co_return;
            char buffer[1024];
            auto [read_error, read] =
                co_await stream.async_read_some(asio::buffer(buffer), asio::as_tuple(asio::use_awaitable));
            // Anything read here would be the beginning of the upgrade request, which carries the
            // token.
            request_bytes = read;
        },
        asio::detached);

    std::promise<std::expected<std::unique_ptr<ws_client::BackendSocket>, ws_client::ConnectFailure>> outcome;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            outcome.set_value(co_await ws_client::connect_backend_socket(
                "wss://127.0.0.1:" + std::to_string(port) + "/v1/realtime/ws", "secret-token"));
        },
        asio::detached);
    // The context runs on its own thread because this one blocks on the future until the client
    // has its result.
    std::thread runner([&] { io.run_for(std::chrono::seconds(20)); });
    auto result = outcome.get_future().get();
    io.stop();
    // Both coroutines use locals of this function by reference, so the thread must have ended
    // before the checks and before those locals go.
    runner.join();

    ASSERT_FALSE(result);
    // A certificate refusal must not look like a rejected token, since renewing the token could
    // not cure it.
    EXPECT_FALSE(result.error().unauthorized);
    EXPECT_FALSE(server_handshake_done);
    EXPECT_EQ(request_bytes, 0u) << "nothing, the token least of all, may travel to an untrusted server";
}

// The line break in the token would end the Authorization header and begin another one, so the
// token has to be refused before a request is built from it.
TEST(BackendSocket, RefusesATokenThatIsNoHeaderValueBeforeConnecting)
{
    asio::io_context io;
    std::promise<std::expected<std::unique_ptr<ws_client::BackendSocket>, ws_client::ConnectFailure>> outcome;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            // Port 9 on this host answers nothing; the refusal comes before any attempt.
            outcome.set_value(co_await ws_client::connect_backend_socket("ws://127.0.0.1:9/x", "bad\r\nInjected: 1"));
        },
        asio::detached);
    // No second thread is needed: run() returns once the coroutine has finished, and by then the
    // promise is set.
    io.run();
    auto result = outcome.get_future().get();
    ASSERT_FALSE(result);
    // The exact text tells this refusal apart from an ordinary failure to connect, which would
    // also leave no socket.
    EXPECT_EQ(result.error().text, "the access token is not a valid header value");
}

}  // namespace
