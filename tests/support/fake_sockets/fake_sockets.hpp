#pragma once
// The backend's two WebSocket endpoints for tests: the realtime change
// channel ("/v1/realtime/ws") and note collaboration
// ("/v1/realtime/notes/{id}/collab"), served over real WebSocket on
// 127.0.0.1 by a thread of its own.
//
// It checks the bearer token of each upgrade (answering 401 to a token it
// does not accept), records what it receives, lets the test push text and
// binary messages to the connected clients, close them, and stop and start
// again on the same port as a restarted backend would.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fake_sockets {

struct Upgrade {
    std::string target;  // path as requested, still percent-encoded
    std::string authorization;  // the Authorization header as received
    bool accepted = false;
};

struct ReceivedFrame {
    std::string target;
    std::string bytes;
    bool binary = true;
};

class FakeSocketServer {
public:
    FakeSocketServer();  // listening on a port the system chooses
    ~FakeSocketServer();
    FakeSocketServer(const FakeSocketServer&) = delete;
    FakeSocketServer& operator=(const FakeSocketServer&) = delete;

    std::uint16_t port() const;
    // "http://127.0.0.1:{port}"
    std::string base_url() const;

    // Only these tokens are accepted; with none set, every token is.
    void accept_tokens(std::set<std::string> tokens);
    // The next `count` upgrades with an accepted token are answered with `status`
    // (429, 503, ...) instead.
    void refuse_upgrades(unsigned status, int count = 1);

    // Closes the listener and every connection, as a backend that goes down.
    void stop();
    // Listens again on the same port.
    void start();

    // To every open connection whose path starts with `target_prefix`.
    void send_text(const std::string& text, const std::string& target_prefix = "/");
    void send_binary(const std::string& bytes, const std::string& target_prefix = "/");
    void send_ping(const std::string& payload, const std::string& target_prefix = "/");
    // The server closes every open connection (a close message).
    void close_connections(const std::string& target_prefix = "/");

    std::vector<Upgrade> upgrades() const;
    std::size_t accepted_upgrades() const;
    std::size_t open_connections() const;
    std::vector<ReceivedFrame> received() const;
    std::vector<std::string> pongs() const;

    class Server;

private:
    std::unique_ptr<Server> server_;
};

// Polls `condition` until it holds or `timeout` has passed; the result is the last answer.
bool wait_for(const std::function<bool()>& condition,
              std::chrono::milliseconds timeout = std::chrono::milliseconds(10'000));

}  // namespace fake_sockets
