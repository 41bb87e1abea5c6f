#pragma once
// Opening a backend socket for `owner`'s session: the session (none when
// somebody else is signed in now), the base URL, the socket; after an upgrade
// refused with 401, one renewal of that session's token and one more try. Any
// failure gives no socket; the caller backs off.
#include "realtime/session_access.hpp"
#include "ws_client/socket.hpp"

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace realtime {

using SocketUrl = std::function<std::string(std::string_view base_url)>;

boost::asio::awaitable<std::unique_ptr<ws_client::BackendSocket>>
open_authorised_socket(SessionAccess& access, const std::optional<std::string>& owner, SocketUrl url_for);

}  // namespace realtime
