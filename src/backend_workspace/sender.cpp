/*
 * Carries one request from its parts to a judged result. authorised_exchange builds the request
 * for the token the session supplies, judge_response turns the final status into a response or an
 * error text, and the backend_send functions join the two and differ in what they accept and do
 * with the body. A caller that needs its own headers, body limit or status handling runs the two
 * steps itself, exchange first.
 */
#include "backend_workspace/sender.hpp"

#include <fmt/format.h>

#include "backend_auth/session.hpp"
#include "backend_workspace/status_errors.hpp"
#include "json/read.hpp"

namespace backend_workspace {

namespace {
bool is_success(unsigned status) { return status >= 200 && status <= 299; }
}  // namespace

http::Request authorised_request(Backend& backend, http::Method method, std::string_view base_url,
                                 std::string_view path, std::string_view access_token, const JsonBody& body,
                                 const ExtraHeaders& extra)
{
    http::Request request{method, fmt::format("{}{}", base_url, path), {}, body};
    request.headers.push_back({"Authorization", fmt::format("Bearer {}", access_token)});
    request.headers.push_back({"x-zintra-client", backend.client_id()});
    request.headers.insert(request.headers.end(), extra.before_content_type.begin(), extra.before_content_type.end());
    if (body)
        request.headers.push_back({"Content-Type", "application/json"});
    request.headers.insert(request.headers.end(), extra.after_content_type.begin(), extra.after_content_type.end());
    return request;
}

std::expected<http::Response, std::string> authorised_exchange(Session& session, http::Method method,
                                                               std::string_view path, const JsonBody& body,
                                                               const ExtraHeaders& extra,
                                                               std::optional<std::uint64_t> max_body_bytes)
{
    auto& backend = session.backend();
    // The address is settled before the exchange, so an error here means nothing was sent, and a
    // resend goes to the same address.
    auto base_url = backend_auth::resolve_backend_base_url(backend);
    if (!base_url)
        return std::unexpected(base_url.error());
    auto& client = backend.shared_client();
    // The session calls this builder with the token to use. The body is copied into each request,
    // so the builder can run again for a resend with another token. It refers to locals and
    // parameters, so it must not be kept after this call.
    return session.exchange(client, [&](const std::string& token) {
        auto request = authorised_request(backend, method, *base_url, path, token, body, extra);
        request.max_body_bytes = max_body_bytes;
        return request;
    });
}

std::string sign_out_after_rejection(Session& session)
{
    return session.end_after_rejection(backend_unauthorized_error());
}

std::expected<http::Response, std::string> backend_send(Session& session, http::Method method, std::string_view path,
                                                        const JsonBody& body)
{
    // 0 is no HTTP status, so only a 2xx passes.
    return backend_send_accepting(session, method, path, 0, body);
}

std::expected<http::Response, std::string> backend_send_accepting(Session& session, http::Method method,
                                                                  std::string_view path, unsigned also_accepted,
                                                                  const JsonBody& body)
{
    return judge_response(session, authorised_exchange(session, method, path, body), also_accepted);
}

std::expected<http::Response, std::string>
judge_response(Session& session, std::expected<http::Response, std::string> response, int also_accepted)
{
    if (!response)
        return response;
    // This comes before the test of also_accepted, so a 401 signs out even if a caller lists it as
    // accepted.
    if (response->status == 401)
        return std::unexpected(sign_out_after_rejection(session));
    // With also_accepted 404, statuses 204 and 404 pass and 500 becomes an error text.
    if (!is_success(response->status) && static_cast<int>(response->status) != also_accepted)
        return std::unexpected(backend_status_error(*response));
    return response;
}

std::expected<json::Value, std::string> parse_json_body(const http::Response& response)
{
    auto body = response.complete_body();
    // An incomplete body and one that does not parse end in the same text; the empty string only
    // carries the failure to the check below.
    auto value = body ? json::read_text<json::Value>(*body) : std::unexpected(std::string());
    if (!value)
        return std::unexpected("error decoding response body");
    return std::move(*value);
}

std::expected<json::Value, std::string> backend_send_json(Session& session, http::Method method, std::string_view path,
                                                          const JsonBody& body)
{
    auto response = backend_send(session, method, path, body);
    if (!response)
        return std::unexpected(response.error());
    return parse_json_body(*response);
}

std::expected<void, std::string> backend_send_no_content(Session& session, http::Method method, std::string_view path,
                                                         const JsonBody& body)
{
    auto response = backend_send(session, method, path, body);
    if (!response)
        return std::unexpected(response.error());
    return {};
}

}  // namespace backend_workspace
