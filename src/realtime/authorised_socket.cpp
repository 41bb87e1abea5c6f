/*
 * Connects with the session's token once the owner matches, and yields null on any failure.
 */
#include "realtime/authorised_socket.hpp"

namespace realtime {

boost::asio::awaitable<std::unique_ptr<ws_client::BackendSocket>>
open_authorised_socket(SessionAccess& access, const std::optional<std::string>& owner, SocketUrl url_for)
{
    auto session = access.begin();
    if (!session || session->user_id != owner)
        co_return nullptr;
    auto base_url = access.base_url();
    if (!base_url)
        co_return nullptr;
    std::string url = url_for(*base_url);
    auto socket = co_await ws_client::connect_backend_socket(url, session->access_token);
    if (!socket && socket.error().unauthorized) {
        // Only an unauthorized refusal earns a second try, and only after a successful renewal;
        // the token is read again from the session handed to renew_rejected.
        if (!access.renew_rejected(*session))
            co_return nullptr;
        socket = co_await ws_client::connect_backend_socket(url, session->access_token);
    }
    if (!socket)
        co_return nullptr;
    co_return std::move(*socket);
}

}  // namespace realtime
