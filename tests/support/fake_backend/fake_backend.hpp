#pragma once
// A stand-in for the maker's backend that tests start in-process: real HTTP/1.1
// on 127.0.0.1 with a port chosen by the system, served by its own thread.
//
// It keeps accounts with access and refresh tokens (the clock that decides their
// expiry belongs to the test), workspace objects per user and collection with
// server sequence numbers and a change feed, conditional writes that answer 409
// with the server copy, and it can be told to fail: a status for the next N
// requests on a path, a delay, or a dropped connection. Every request it
// receives is recorded so that tests can assert on what the program sent.
#include "loopback_http/server.hpp"
#include "json/value.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fake_backend {

// A request as the tests look at it afterwards.
using Header = loopback_http::Header;
using RecordedRequest = loopback_http::Request;

struct Reply {
    unsigned status = 200;
    std::string body;
    std::string content_type = "application/json";
    std::vector<loopback_http::Header> headers = {};
};

// A handler for a route that a later subsystem's tests add (AI, sharing, ...).
// It gets the request and, when the bearer token is valid, the user id.
using RouteHandler = std::function<Reply(const RecordedRequest&, const std::optional<std::string>& user_id)>;

// Runs on the server's thread once a request has taken effect and before its
// answer goes out; `index` counts the requests received so far, this one
// included (from 1). A test switches the signed-in user here, so that the
// switch falls while the program waits for exactly this answer.
using AnswerHook = std::function<void(std::size_t index, const RecordedRequest&)>;

struct Account {
    std::string id;
    std::string email;
    std::string password;
    std::optional<std::string> display_name;
    std::optional<std::string> avatar_url;
};

struct Session {
    std::string user_id;
    std::string access_token;
    std::string refresh_token;
};

// A request whose answer waits for the test: its route has taken effect when
// it arrives, and the answer goes out once released (or when the backend stops).
// Released before the backend is destroyed, or never.
class HeldAnswer {
public:
    // Whether the request arrived within `limit`.
    bool wait_arrived(std::chrono::milliseconds limit);
    void release();

    // The server's side, once the request has taken effect: `wake` ends the
    // answer's wait. False when the test released it already.
    bool arrive(std::function<void()> wake);

private:
    std::mutex mutex_;
    std::condition_variable arrived_signal_;
    bool arrived_ = false;
    bool released_ = false;
    std::function<void()> wake_;
};

struct StoredObject {
    json::Value data;
    std::int64_t seq = 0;
    bool deleted = false;
};

// One step of a scripted chat reply: after the wait, the bytes go out as they
// are, so that a test can split a frame or a separator anywhere.
struct ChatStreamStep {
    std::chrono::milliseconds wait{0};
    std::string bytes;
};

// The reply of POST /v1/ai/chat/stream: a 200 event stream made of the steps.
struct ChatStreamScript {
    std::vector<ChatStreamStep> steps;
    bool cut = false;  // the connection closes inside the body after the last step
    std::string service_id = "svc-stream";  // the stream's id, which POST /v1/ai/chat/stop names
};

// "data: {event}\n\n": one event in one frame.
std::string chat_frame(const json::Value& event);
// The steps of a reply of `text` in `pieces` delta events of the service's
// stream `service_id`, then a done event.
std::vector<ChatStreamStep> chat_deltas(const std::string& service_id, const std::string& text, std::size_t pieces);

class FakeBackend {
public:
    FakeBackend();  // listening when constructed
    ~FakeBackend();  // stops the server thread and closes every connection
    FakeBackend(const FakeBackend&) = delete;
    FakeBackend& operator=(const FakeBackend&) = delete;

    // "http://127.0.0.1:{port}", no trailing slash.
    std::string base_url() const;
    std::uint16_t port() const;

    // --- accounts and tokens -------------------------------------------------
    std::string add_account(std::string email, std::string password,
                            std::optional<std::string> display_name = std::nullopt);
    std::optional<Account> account_by_email(std::string_view email) const;
    std::optional<Account> account_by_id(const std::string& user_id) const;
    // Issues a fresh session as a sign-in would, without a request.
    Session issue_session(const std::string& user_id);
    // Access tokens live this long on the test clock (default: one hour).
    void set_access_token_lifetime(std::chrono::milliseconds lifetime);
    // Moves the test clock forward; tokens past their lifetime are refused with 401.
    void advance_clock(std::chrono::milliseconds by);
    // Every access token issued so far is refused from now on.
    void expire_access_tokens();
    // Every refresh token issued so far is refused from now on.
    void revoke_refresh_tokens();

    // --- workspace -----------------------------------------------------------
    // Stores an object as another device would (it enters the change feed).
    std::int64_t put_object(const std::string& user_id, const std::string& collection, const std::string& object_id,
                            json::Value data);
    std::optional<StoredObject> object(const std::string& user_id, const std::string& collection,
                                       const std::string& object_id) const;
    // The recipient's listing of the collection shows the owner's object from now
    // on; for a shared note, its attachment rows (collection noteFiles) as well.
    void share_object(const std::string& owner_id, const std::string& collection, const std::string& object_id,
                      const std::string& recipient_id);
    // Change-feed cursors below this sequence are answered 410 Gone.
    void expire_cursors_before(std::int64_t seq);

    // --- faults --------------------------------------------------------------
    // The next `count` requests whose path starts with `path_prefix` get this answer.
    void fail_next(std::string path_prefix, unsigned status, int count = 1, std::string body = {});
    // The next `count` matching requests wait this long before being answered.
    void delay_next(std::string path_prefix, std::chrono::milliseconds delay, int count = 1);
    // The next `count` matching requests are read, then the connection is closed
    // unanswered. The program may send a GET again on its own; nothing else.
    void drop_next(std::string path_prefix, int count = 1);
    // The next `count` matching requests take effect as their route says, then
    // the connection closes before the answer: the answer is lost on the way.
    void lose_answer_next(std::string path_prefix, int count = 1);
    // The next `count` matching requests get a 200 whose body is one JSON string
    // of `bytes` bytes, written piece by piece so that the server never holds it.
    void flood_body_next(std::string path_prefix, std::uint64_t bytes, int count = 1);
    // The next matching request takes effect as its route says; its answer waits
    // until the test releases it.
    std::shared_ptr<HeldAnswer> hold_answer_next(std::string path_prefix);
    // Forgets every fault not yet used up.
    void clear_faults();
    // The next matching request gets its status line and headers, then the
    // connection closes halfway through the body.
    void truncate_body_next(std::string path_prefix, int count = 1);

    // --- AI chat -------------------------------------------------------------
    // Every chat stream request of a signed-in user gets this reply from now on
    // (without a script the route is unknown). A stop request naming a running
    // stream's id ends it early: a canceled event, then the end of the reply.
    // Tool results and stop requests of a signed-in user are answered 204 / 200.
    void script_chat_stream(ChatStreamScript script);
    // Scripted replies still being written.
    std::size_t running_chat_streams() const;

    // --- extension -----------------------------------------------------------
    // Adds a route for `method` on paths starting with `path_prefix`; added
    // routes are tried before the built-in ones, the latest added first, so
    // that a test may override a route for one case.
    void route(std::string method, std::string path_prefix, RouteHandler handler);
    // Returns once no request is still running the hook it replaces.
    void while_answering(AnswerHook hook);

    // --- what was received ---------------------------------------------------
    std::vector<RecordedRequest> requests() const;
    std::size_t count(std::string_view method, std::string_view path) const;
    void clear_requests();

    class State;  // the routes' data, guarded by one lock

private:
    class Server;
    std::unique_ptr<State> state_;
    std::unique_ptr<Server> server_;
};

}  // namespace fake_backend
