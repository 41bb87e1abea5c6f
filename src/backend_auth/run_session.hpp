#pragma once
// The session one run is bound to. A run (a command, a push, a pull, a list,
// a stream, a tool call, an agent command) takes it once, when it starts: the
// user id and the access token as stored then, read together. Every backend
// request of the run goes out through it, so that
//   - it carries this user's token, never the token of whoever signed in
//     since, and never goes out at all once the stored user is another
//     (the run then ends with `user_changed_text`);
//   - a 401 is renewed only while the stored user is still this one.
// So one user's records never reach another's account, however the sign-ins
// and sign-outs interleave with the run's waits.
//
// A session is used by one thread at a time; a long-lived run that lends it
// to another thread (a chat stream's stop and tool results) gives a copy.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "backend_auth/backend.hpp"
#include "http/client.hpp"
#include "local_store/database.hpp"
#include "local_store/user_store.hpp"

namespace backend_auth {

using local_store::UserId;

class Session {
public:
    // The session of whoever is signed in now (nobody: a session whose
    // requests all fail with "Sign in to cloud sync first").
    static std::expected<Session, std::string> begin(Backend& backend);
    // The same for a run whose store was opened for `user_id`: the run's
    // user-changed failure when the stored user is already another.
    static std::expected<Session, std::string> begin(Backend& backend, const UserId& user_id);

    Backend& backend() const { return *backend_; }
    const UserId& user_id() const { return user_id_; }

    // Fails with the user-changed text once the stored user is not this
    // session's; a credential store that cannot be read fails too.
    std::expected<void, std::string> ensure_same_user() const;

    // Whether the user changed since the session began, even if only for a
    // moment (a sign-out, then a sign-in as the same user): a cheap check
    // for long-lived work to make as often as it likes.
    bool user_changed_since_begin() const { return backend_->user_caches().generation() != user_generation_; }

    // The session's access token, while the stored user is still its own:
    // for a request that cannot go through `exchange` (a socket's upgrade).
    std::expected<std::string, std::string> access_token();

    // Sends one request built for a token, after checking that the stored
    // user is still this session's. After a 401 the token is renewed once
    // (the same user still required) and the request is built and sent once
    // more. The final response comes back whatever its status.
    //
    // While the request waits for its answer (a long transcription, a chat
    // stream, a pull held open), the session asks about once a second whether
    // the user changed since it began; once they did, the request is ended
    // and the exchange fails with the user-changed text. So no run waits on
    // for a user who is gone, whatever it sends.
    using BuildRequest = std::function<http::Request(const std::string& access_token)>;
    // Carries one built request to its answer: a plain send, or a stream
    // with its own handlers. Called again for the resend after a 401.
    using Transfer = std::function<std::expected<http::Response, std::string>(const http::Request&)>;
    std::expected<http::Response, std::string> exchange(const BuildRequest& build, const Transfer& transfer);
    // The same, the answer's body read whole on `client`.
    std::expected<http::Response, std::string> exchange(http::Client& client, const BuildRequest& build);

    // The local sign-out of this session's user, made only while the stored
    // user is still this one: a user signed in meanwhile keeps their session
    // (the answer is then the user-changed text).
    std::expected<void, std::string> sign_out();

    // After the backend refused a renewed token as well: `sign_out()`, then
    // `refused_text`, or the failure.
    std::string end_after_rejection(std::string refused_text);

private:
    friend class SessionStart;
    static std::expected<Session, std::string> begin_unchanged_since(Backend& backend,
                                                                     std::optional<std::uint64_t> user_generation);

    Session(Backend& backend, UserId user_id, std::optional<std::string> access_token, std::uint64_t user_generation)
        : backend_(&backend)
        , user_id_(std::move(user_id))
        , access_token_(std::move(access_token))
        , user_generation_(user_generation)
    {
    }

    std::expected<std::string, std::string> token();
    std::expected<http::Response, std::string> send_bound(http::Request request, const Transfer& transfer) const;

    Backend* backend_;
    UserId user_id_;
    std::optional<std::string> access_token_;
    std::uint64_t user_generation_;
};

// The start of a run on a thread that must not wait on the credential store
// (the main thread, at a hotkey press): only the count of user changes is
// taken then. The run's session, begun when it first needs one, is that of
// the user signed in at the start, or the user-changed failure once anybody
// signed out or in since.
class SessionStart {
public:
    explicit SessionStart(Backend& backend)
        : backend_(&backend)
        , user_generation_(backend.user_caches().generation())
    {
    }

    std::expected<Session, std::string> begin() const;
    bool user_changed_since() const { return backend_->user_caches().generation() != user_generation_; }

private:
    Backend* backend_;
    std::uint64_t user_generation_;
};

// The store of the signed-in user and the session of that same user, taken
// together when a run starts.
struct Run {
    static std::expected<Run, std::string> begin(const local_store::StoreContext& context, Backend& backend);

    local_store::UserStore store;
    Session session;
};

}  // namespace backend_auth
