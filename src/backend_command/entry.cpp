#include "backend_command/entry.hpp"

namespace backend_command {

std::expected<http::Response, std::string> exchange(backend_auth::Session& session, const Request& request)
{
    return backend_workspace::authorised_exchange(session, request.method, request.path, request.body);
}

std::expected<http::Response, std::string> send(backend_auth::Session& session, const Request& request)
{
    return backend_workspace::judge_response(session, exchange(session, request));
}

std::expected<http::Response, std::string> send(backend_auth::Backend& backend, const Request& request)
{
    auto session = TRY(backend_auth::Session::begin(backend));
    return send(session, request);
}

}  // namespace backend_command
