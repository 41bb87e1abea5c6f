#include "realtime/authorised_socket.hpp"

namespace realtime {

boost::asio::awaitable<std::unique_ptr<BackendSocket>> open_authorised_socket(SessionAccess& session, SocketUrl url_for)
{
    auto token = session.access_token();
    if (!token)
        co_return nullptr;
    auto base_url = session.base_url();
    if (!base_url)
        co_return nullptr;
    std::string url = url_for(*base_url);
    auto socket = co_await connect_backend_socket(url, *token);
    if (!socket && socket.error().unauthorized) {
        auto renewed = session.renew_rejected(*token);
        if (!renewed)
            co_return nullptr;
        socket = co_await connect_backend_socket(url, *renewed);
    }
    if (!socket)
        co_return nullptr;
    co_return std::move(*socket);
}

}  // namespace realtime
