#pragma once
// The chat streams that run: each one's controls, shared by the agent that
// composes the answer (on a thread of its own), the writer that sends its events
// to the client, and the stop and tool-result endpoints. A stream is bound to the
// user who began it: another user's stop or tool result never finds it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace server_ai {

struct ToolResult {
    std::string kind;  // "result" or "deferred"
    std::optional<std::string> output;
    std::optional<std::int64_t> exitCode;
};

class StreamControl {
public:
    StreamControl(std::string id, std::string user_id);

    const std::string& id() const { return id_; }
    const std::string& user_id() const { return user_id_; }

    void stop();
    bool stopped() const;
    // Neither stopped nor finished: its answer is still being written.
    bool running() const;

    // A tool result from the client; false when too many wait unread.
    bool post_result(ToolResult result);
    // The next tool result; none when the stream is stopped first or nothing came within `limit`.
    std::optional<ToolResult> await_result(std::chrono::milliseconds limit);

    // The agent's events, in order; the last one comes with `finish`.
    void emit(std::string event);
    void finish(std::string last_event);

    struct Taken {
        std::vector<std::string> events;
        bool finished = false;
    };
    // The writer takes every event waiting.
    Taken take();
    // Called, from any thread, whenever there is something new for the writer
    // (events, the end, a stop); none once the writer has gone.
    void set_waker(std::function<void()> waker);
    // Called once, at the stop or the finish, before the client can learn of the end:
    // a client told its answer ended may ask again at once, anywhere.
    void set_ending(std::function<void()> ending);

private:
    void wake();  // with the lock held
    void end();  // without it

    const std::string id_;
    const std::string user_id_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopped_ = false;
    bool finished_ = false;
    std::deque<ToolResult> results_;
    std::vector<std::string> events_;
    std::function<void()> waker_;
    std::function<void()> ending_;
};

class ChatStreams {
public:
    enum class Lookup { running, ended, unknown };

    // A new stream of the user's, under a fresh random id; none while another of the
    // user's is running, as one answer at a time is what a user's program reads and
    // what the provider's few slots can serve fairly.
    std::shared_ptr<StreamControl> open(const std::string& user_id);
    void close(const std::string& id);

    // The user's running stream of that id; `ended` for one of the user's that has
    // ended lately, `unknown` for any other id, another user's included.
    Lookup find(const std::string& user_id, const std::string& id, std::shared_ptr<StreamControl>& running) const;

    // Stops every stream, for the server's end.
    void stop_all();

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<StreamControl>> running_;
    std::map<std::string, std::string> ended_;  // id → user, the latest ones only
    std::deque<std::string> ended_order_;
};

// The streams the other server processes on the same database run, reached for a
// stop or a tool result that comes to this process; a stream is found only for
// the user who began it.
class RemoteStreams {
public:
    virtual ~RemoteStreams() = default;
    // Takes the stream as the user's one running stream of all the processes; false
    // while another of the user's runs on another process.
    virtual std::expected<bool, std::string> claim(const std::string& id, const std::string& user_id) = 0;
    virtual void ended(const std::string& id) = 0;
    // Tells the process that runs the user's stream; `running` when one does.
    virtual ChatStreams::Lookup stop(const std::string& user_id, const std::string& id) = 0;
    virtual ChatStreams::Lookup post_result(const std::string& user_id, const std::string& id,
                                            const ToolResult& result) = 0;
};

}  // namespace server_ai
