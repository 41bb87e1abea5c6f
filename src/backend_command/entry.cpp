#include "backend_command/entry.hpp"

#include "backend_auth/session.hpp"

namespace backend_command {

std::expected<http::Response, std::string> exchange(backend_auth::Backend& backend, const Request& request)
{
    auto base_url = TRY(backend_auth::resolve_backend_base_url(backend));
    return backend_workspace::exchange_with_renewal(backend, [&](const std::string& token) {
        return backend_workspace::backend_send_once(backend, backend.shared_client(), request.method, base_url,
                                                    request.path, token, request.body);
    });
}

std::expected<http::Response, std::string> send(backend_auth::Backend& backend, const Request& request)
{
    return backend_workspace::judge_response(backend, exchange(backend, request));
}

}  // namespace backend_command
