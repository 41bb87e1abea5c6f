#pragma once
// A scripted IMAP server on 127.0.0.1 for the mail reader's tests, speaking
// real IMAP over TCP: the commands libcurl sends to read an inbox (CAPABILITY,
// LOGIN, SELECT, STATUS, UID SEARCH with UID, FROM and SUBJECT, UID FETCH of
// envelopes, NOOP, LOGOUT), over one inbox whose messages a test delivers. It
// records every command line it gets, and can be told to stop answering.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fake_imap {

struct Message {
    std::string from_name;  // empty: NIL
    std::string from_address;  // mailbox@host
    std::string subject;
    bool subject_as_literal = false;  // sent as {n} and its bytes, as servers do for some texts
};

class FakeImap {
public:
    FakeImap(std::string username, std::string password);
    ~FakeImap();
    FakeImap(const FakeImap&) = delete;
    FakeImap& operator=(const FakeImap&) = delete;

    std::uint16_t port() const { return port_; }
    // A message into the inbox, under the next UID; answers it.
    std::int64_t deliver(Message message);
    // The inbox numbered anew: a new UIDVALIDITY, the same messages under new UIDs.
    void renumber();
    // From now on commands get no answer (the connection stays open).
    void go_silent() { silent_ = true; }
    std::vector<std::string> commands() const;

private:
    struct Stored {
        std::int64_t uid;
        Message message;
    };
    void serve(int client);
    std::string answer(const std::string& tag, const std::string& command, const std::string& rest, bool& done);
    std::string search(const std::string& criteria);
    std::string fetch(const std::string& set);

    const std::string username_;
    const std::string password_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> silent_{false};
    mutable std::mutex mutex_;
    std::vector<Stored> inbox_;
    std::int64_t uid_validity_ = 1000;
    std::int64_t uid_next_ = 1;
    std::vector<std::string> commands_;
    std::vector<int> clients_;
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

}  // namespace fake_imap
