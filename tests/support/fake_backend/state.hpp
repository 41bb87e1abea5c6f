#pragma once
// The fake backend's data and routes. Everything here runs under one lock;
// the server thread calls `handle` for each request, tests call the rest.
#include "fake_backend/fake_backend.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace fake_backend {

// One scripted chat reply being written; a stop request marks it.
struct ChatStreamRun {
    ChatStreamScript script;
    std::atomic<bool> stop_requested = false;
};

// What the server does with one request.
struct Outcome {
    Reply reply;
    std::chrono::milliseconds delay{0};
    bool drop = false;  // close without answering
    bool truncate_body = false;  // answer the head, then close inside the body
    bool then_route = false;  // after the delay, act as the route would (and answer unless dropped)
    std::uint64_t flood_bytes = 0;  // answer 200 with this many bytes of a JSON string, written as they go
    std::shared_ptr<ChatStreamRun> chat_stream = nullptr;  // answer with this scripted event stream
    std::shared_ptr<HeldAnswer> held = nullptr;  // after the route, the answer waits for the test
};

class FakeBackend::State {
public:
    // The outcome, after which the hook set by `while_answering` runs.
    Outcome handle(const RecordedRequest& request);

    // Test-side operations (see FakeBackend).
    std::string add_account(std::string email, std::string password, std::optional<std::string> display_name);
    std::optional<Account> account_by_email(std::string_view email) const;
    std::optional<Account> account_by_id(const std::string& user_id) const;
    Session issue_session(const std::string& user_id);
    void set_access_token_lifetime(std::chrono::milliseconds lifetime);
    void advance_clock(std::chrono::milliseconds by);
    void expire_access_tokens();
    void revoke_refresh_tokens();
    std::int64_t put_object(const std::string& user_id, const std::string& collection, const std::string& object_id,
                            json::Value data);
    std::optional<StoredObject> object(const std::string& user_id, const std::string& collection,
                                       const std::string& object_id) const;
    void expire_cursors_before(std::int64_t seq);
    void share_object(const std::string& owner_id, const std::string& collection, const std::string& object_id,
                      const std::string& recipient_id);
    void add_fault(std::string path_prefix, Outcome outcome, int count);
    void clear_faults();
    void route(std::string method, std::string path_prefix, RouteHandler handler);
    void while_answering(AnswerHook hook);
    void script_chat_stream(ChatStreamScript script);
    std::size_t running_chat_streams() const;
    std::vector<RecordedRequest> requests() const;
    std::size_t count(std::string_view method, std::string_view path) const;
    void clear_requests();

private:
    struct Device {
        std::string id;
        std::string name;
        std::optional<std::string> platform;
    };
    struct AccessGrant {
        std::string user_id;
        Device device;
        std::int64_t expires_at = 0;
        bool revoked = false;
    };
    struct RefreshGrant {
        std::string user_id;
        Device device;
    };
    struct Change {
        std::string object_id;
        std::int64_t seq = 0;
        bool deleted = false;
        json::Value data;
    };
    struct Grant {
        std::string owner_id;
        std::string collection;
        std::string object_id;
        std::string recipient_id;
    };
    struct Fault {
        std::string path_prefix;
        Outcome outcome;
        int remaining = 0;
    };
    struct Route {
        std::string method;
        std::string path_prefix;
        RouteHandler handler;
    };
    using ObjectKey = std::tuple<std::string, std::string, std::string>;  // user, collection, id
    using FeedKey = std::pair<std::string, std::string>;  // user, collection

    Outcome outcome_of(const RecordedRequest& request);
    std::optional<Outcome> take_fault(const std::string& path);
    std::optional<std::string> authorised_user(const RecordedRequest& request) const;
    Outcome route_request(const RecordedRequest& request);

    Reply auth_sign_in(const RecordedRequest& request, bool registering);
    Reply auth_refresh(const RecordedRequest& request);
    Reply me(const std::string& user_id, const RecordedRequest& request);
    Reply change_password(const std::string& user_id, const json::Value& body);
    Reply change_email(const std::string& user_id, const json::Value& body);
    Reply change_profile(const std::string& user_id, const json::Value& body);
    Reply delete_account(const std::string& user_id, const json::Value& body);
    Reply export_account(const std::string& user_id);
    Reply workspace(const std::string& user_id, const RecordedRequest& request,
                    const std::vector<std::string>& segments);
    Reply list_collection(const std::string& user_id, const std::string& collection);
    Reply finance_document(const std::string& user_id);
    bool shared_with(const std::string& user_id, const std::string& owner_id, const std::string& collection,
                     const std::string& object_id, const json::Value& data) const;
    Reply changes(const std::string& user_id, const std::string& collection, const RecordedRequest& request);
    Reply import(const std::string& user_id, const std::string& collection, const json::Value& body);
    Reply put(const std::string& user_id, const std::string& collection, const std::string& id,
              const RecordedRequest& request);
    Reply remove(const std::string& user_id, const std::string& collection, const std::string& id, bool sync_v2);
    std::optional<Outcome> ai_chat(const RecordedRequest& request);

    json::Value session_reply(const std::string& user_id, const Device& device);
    json::Value user_json(const Account& account) const;
    std::int64_t store(const std::string& user_id, const std::string& collection, const std::string& id,
                       json::Value data, bool deleted);
    std::string next_token(std::string_view kind);

    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
    std::map<std::string, Account> accounts_;  // by id
    std::map<std::string, AccessGrant> access_;
    std::map<std::string, RefreshGrant> refresh_;
    std::map<ObjectKey, StoredObject> objects_;
    std::map<FeedKey, std::vector<Change>> feeds_;
    std::deque<Fault> faults_;
    std::vector<Grant> grants_;
    std::vector<Route> routes_;
    AnswerHook answer_hook_;
    // The hook being run, and on which thread: a hook is replaced only once it has returned.
    std::size_t hooks_running_ = 0;
    std::thread::id hook_thread_;
    std::condition_variable hooks_returned_;
    std::optional<ChatStreamScript> chat_script_;
    std::vector<std::weak_ptr<ChatStreamRun>> chat_runs_;
    std::int64_t now_ms_ = 1'700'000'000'000;
    std::int64_t access_lifetime_ms_ = 3'600'000;
    std::int64_t next_seq_ = 1;
    std::int64_t cursor_floor_ = 0;
    std::uint64_t next_id_ = 1;
};

}  // namespace fake_backend
