#include "backend_auth/account_requests.hpp"

#include <fmt/format.h>

#include "backend_auth/session.hpp"
#include "http/status_text.hpp"
#include "local_store/secrets.hpp"
#include "text/utf8.hpp"
#include "json/read.hpp"
#include "json/value.hpp"

namespace backend_auth {
namespace {

using local_store::trim_unicode_white_space;

http::Request build_request(http::Method method, const std::string& url, const std::string& token,
                            const std::optional<std::string>& json_body)
{
    http::Request request{method, url, {{"Authorization", fmt::format("Bearer {}", token)}}, json_body};
    if (json_body)
        request.headers.push_back({"Content-Type", "application/json"});
    return request;
}

// The trimmed `error.message` of a JSON reply, when there is a non-blank one.
std::optional<std::string> backend_message(std::string_view text)
{
    auto parsed = json::read_text<json::Value>(text);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const json::Value& reply = *parsed;
    auto error = reply.find("error");
    if (error == reply.end() || !error->is_object())
        return std::nullopt;
    auto message = error->find("message");
    if (message == error->end() || !message->is_string())
        return std::nullopt;
    auto trimmed = trim_unicode_white_space(message->get_ref<const std::string&>());
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

}  // namespace

std::expected<http::Response, std::string> send_account_request(Session& session, http::Method method,
                                                                std::string_view path,
                                                                const std::optional<std::string>& json_body)
{
    auto base_url = resolve_backend_base_url(session.backend());
    if (!base_url)
        return std::unexpected(base_url.error());
    auto& client = session.backend().shared_client();
    auto url = fmt::format("{}{}", *base_url, path);
    return session.exchange(client,
                            [&](const std::string& token) { return build_request(method, url, token, json_body); });
}

std::expected<http::Response, std::string> check_account_reply(Session& session, http::Response response)
{
    if (response.status >= 200 && response.status <= 299)
        return response;
    auto status = http::status_text(response.status);
    if (response.status == 401)
        return std::unexpected(session.end_after_rejection(fmt::format("Request failed with status {}", status)));
    auto text = response.body_error ? std::string() : text::lossy_utf8(response.body);
    if (auto message = backend_message(text))
        return std::unexpected(*message);
    if (trim_unicode_white_space(text).empty())
        return std::unexpected(fmt::format("Request failed with status {}", status));
    return std::unexpected(fmt::format("{}: {}", status, text));
}

}  // namespace backend_auth
