#pragma once
// Messages between the server processes that share one PostgreSQL database,
// through LISTEN/NOTIFY: a process sends on a channel, and every other process
// listening there receives the text, in the order sent (a process never hears
// its own). Delivery is as good as the database connection: a message sent while
// a listener was cut off is lost, so the listener is told (`on_lost`) and its
// process makes its clients read again.
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace server_cluster {

class Bus {
public:
    using Handler = std::function<void(const std::string& text)>;

    // NOTIFY takes at most 8000 bytes, the sender's name included.
    static constexpr std::size_t max_text = 7000;

    // Connects twice (one to listen, one to send) to the database at `url`.
    static std::expected<std::unique_ptr<Bus>, std::string> connect(const std::string& url);
    ~Bus();
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // Who is heard on a channel: the other processes only, or this one too.
    enum class Heard { others, all };
    // Before start(): what runs, on the bus's own thread, for each text another
    // process (or, with Heard::all, any process) sends on `channel`.
    void on(const std::string& channel, Handler handler, Heard heard = Heard::others);
    // Before start(): what runs after the listening connection was cut off and
    // made again, when messages may have been missed.
    void on_lost(std::function<void()> lost);
    std::expected<void, std::string> start();
    void stop();

    std::expected<void, std::string> send(std::string_view channel, std::string_view text);

    // This process's name on the bus; its database sessions are called
    // session_name(node) for as long as it runs (PostgreSQL lists them in
    // pg_stat_activity.application_name), and end when it does, however it ends.
    const std::string& node() const { return node_; }
    static std::string session_name(std::string_view node);

    struct Connections;

private:
    Bus(std::unique_ptr<Connections> connections, std::string node);
    void listen_until_stopped();

    std::unique_ptr<Connections> connections_;
    const std::string node_;  // this process's name on the bus
    std::map<std::string, Handler> handlers_;
    std::set<std::string> heard_from_all_;
    std::function<void()> lost_ = [] {};
    std::mutex sending_;
    std::thread listener_;
    int wake_[2] = {-1, -1};  // a pipe that ends the listener's wait at stop()
};

}  // namespace server_cluster
