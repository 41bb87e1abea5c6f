#pragma once
// A scripted stand-in for a provider's realtime socket: real WebSocket on
// 127.0.0.1 at "/v1/realtime", served by a thread of its own. An upgrade
// without "Bearer {key}" is answered 401. The first event of each connection
// has to be a session.update for PCM16 both ways: it is answered
// session.updated, anything else an error event. Every event received is
// recorded; the test sends the provider's side with `send`.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "json/value.hpp"

namespace fake_provider {

class FakeRealtime {
public:
    explicit FakeRealtime(std::string key);
    ~FakeRealtime();
    FakeRealtime(const FakeRealtime&) = delete;
    FakeRealtime& operator=(const FakeRealtime&) = delete;

    // "http://127.0.0.1:{port}/v1"
    std::string base_url() const;

    // The targets of the upgrades that were accepted, as requested.
    std::vector<std::string> targets() const;
    // The events received over every connection, oldest first.
    std::vector<json::Value> received() const;
    // The received events of `type`.
    std::vector<json::Value> received(const std::string& type) const;
    // To every open connection, in order.
    void send(std::vector<json::Value> events);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace fake_provider
