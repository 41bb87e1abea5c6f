#include "backend_auth/run_session.hpp"

#include "backend_auth/session.hpp"
#include "backend_auth/tokens.hpp"
#include "local_store/secrets.hpp"
#include "local_store/user_store.hpp"
#include "result/try.hpp"

namespace backend_auth {

namespace {
constexpr std::string_view not_signed_in = "Sign in to cloud sync first";
}  // namespace

std::expected<Session, std::string> Session::begin(Backend& backend)
{
    return begin_unchanged_since(backend, std::nullopt);
}

std::expected<Session, std::string> Session::begin_unchanged_since(Backend& backend,
                                                                   std::optional<std::uint64_t> user_generation)
{
    auto stored = TRY(read_stored_session(backend));
    if (user_generation && stored.user_generation != *user_generation)
        return std::unexpected(std::string(local_store::user_changed_text));
    return Session(backend, std::move(stored.user_id), std::move(stored.access_token), stored.user_generation);
}

std::expected<Session, std::string> Session::begin(Backend& backend, const UserId& user_id)
{
    auto session = TRY(begin(backend));
    if (session.user_id_ != user_id)
        return std::unexpected(std::string(local_store::user_changed_text));
    return session;
}

std::expected<void, std::string> Session::ensure_same_user() const
{
    auto stored = TRY(local_store::read_secret(backend_->store(), local_store::backend_user_id_entry));
    if (stored != user_id_)
        return std::unexpected(std::string(local_store::user_changed_text));
    return {};
}

std::expected<std::string, std::string> Session::token()
{
    // Tokens without a user id are nobody's: what a signed-out run holds
    // belongs to no account.
    if (!user_id_)
        return std::unexpected(std::string(not_signed_in));
    if (!access_token_)
        access_token_ = TRY(ensure_access_token(*backend_, user_id_));
    return *access_token_;
}

std::expected<std::string, std::string> Session::access_token()
{
    TRY(ensure_same_user());
    return token();
}

std::expected<http::Response, std::string> Session::send_bound(http::Request request, const Transfer& transfer) const
{
    bool user_changed = false;
    request.cancelled = [this, &user_changed, own = std::move(request.cancelled)] {
        if (own && own())
            return true;
        user_changed = user_changed_since_begin();
        return user_changed;
    };
    auto response = transfer(request);
    if (user_changed)
        return std::unexpected(std::string(local_store::user_changed_text));
    return response;
}

std::expected<http::Response, std::string> Session::exchange(const BuildRequest& build, const Transfer& transfer)
{
    TRY(ensure_same_user());
    auto token = TRY(this->token());
    auto response = send_bound(build(token), transfer);
    if (!response || response->status != 401)
        return response;
    access_token_ = TRY(refresh_rejected_access_token(*backend_, user_id_, token));
    TRY(ensure_same_user());
    return send_bound(build(*access_token_), transfer);
}

std::expected<http::Response, std::string> Session::exchange(http::Client& client, const BuildRequest& build)
{
    return exchange(build, [&client](const http::Request& request) { return client.send(request); });
}

std::expected<void, std::string> Session::sign_out()
{
    std::lock_guard lock(backend_->session_lock());
    auto stored = TRY(local_store::read_secret(backend_->store(), local_store::backend_user_id_entry));
    if (stored != user_id_)
        return std::unexpected(std::string(local_store::user_changed_text));
    return clear_backend_session_locked(*backend_);
}

std::string Session::end_after_rejection(std::string refused_text)
{
    if (auto signed_out = sign_out(); !signed_out)
        return signed_out.error();
    return refused_text;
}

std::expected<Session, std::string> SessionStart::begin() const
{
    return Session::begin_unchanged_since(*backend_, user_generation_);
}

std::expected<Run, std::string> Run::begin(const local_store::StoreContext& context, Backend& backend)
{
    auto store = TRY(local_store::UserStore::open(context));
    auto session = TRY(Session::begin(backend, store.user_id()));
    return Run{std::move(store), std::move(session)};
}

}  // namespace backend_auth
