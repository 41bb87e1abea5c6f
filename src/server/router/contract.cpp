/*
 * Checks one request against the protocol rules and gathers a sentence for each one broken. The
 * header rules and the account body rules run one after the other and append to the same list, so
 * a single request can report several breaches. Nothing is rejected here: the caller decides what
 * a non-empty list means.
 */
#include "server/router/contract.hpp"

#include <string_view>

#include "server/router/router.hpp"
#include "json/read.hpp"
#include "json/value.hpp"

namespace server_router {
namespace {

bool is_account_path(std::string_view path) { return path.starts_with("/v1/auth/") || path == "/v1/me"; }

// The client marks its workspace, service and assistant one-shot requests with its
// id; not its account requests, the chat stream's POST or a WebSocket upgrade.
// The OAuth return is a browser's, not the client's.
bool wants_client_id(const server_net::Request& request)
{
    const std::string_view path = request.path;
    // The id is judged both ways in check_headers: where this answers false under "/v1/", sending
    // the id is itself a breach, as on "/v1/me".
    if (request.websocket_upgrade || !path.starts_with("/v1/") || is_account_path(path))
        return false;
    if (path.starts_with("/v1/integrations/") && path.ends_with("/callback"))
        return false;
    return path != "/v1/ai/chat/stream";
}

bool is_object_write(const server_net::Request& request)
{
    if (request.method != "PUT" && request.method != "DELETE")
        return false;
    auto segments = split_path(request.path);
    // "/v1/workspace/notes/n1" splits into four segments and counts. "/v1/workspace/notes" has
    // three and does not, nor does a path that split_path refuses.
    return segments && segments->size() == 4 && (*segments)[0] == "v1" && (*segments)[1] == "workspace";
}

// A note's PUT and the finance document's carry the stamp they were edited from.
bool carries_a_base(const server_net::Request& request)
{
    return request.method == "PUT" &&
           (request.path.starts_with("/v1/workspace/notes/") || request.path == "/v1/workspace/finance/root");
}

void check_headers(const server_net::Request& request, std::vector<std::string>& breaches)
{
    const bool client_id = request.header("x-zintra-client").has_value();
    // Outside "/v1/" the id is neither required nor a breach.
    const bool is_outside_path = !request.path.starts_with("/v1/");
    if (client_id && !wants_client_id(request) && !is_outside_path)
        breaches.push_back("x-zintra-client on " + request.method + " " + request.path);
    if (!client_id && wants_client_id(request))
        breaches.push_back("no x-zintra-client on " + request.method + " " + request.path);
    // Two ways to fail share one message: a value other than "v2" on any request, or "v2" on
    // something that is not an object write.
    if (auto sync = request.header("x-zintra-sync"); sync && (*sync != "v2" || !is_object_write(request)))
        breaches.push_back("x-zintra-sync: " + *sync + " on " + request.method + " " + request.path);
    if (request.header("x-base-updated-at") && !carries_a_base(request))
        breaches.push_back("x-base-updated-at on " + request.method + " " + request.path);
    const auto content_type = request.header("content-type");
    // A prefix test, so "application/json; charset=utf-8" passes too.
    const bool json_type = content_type && content_type->starts_with("application/json");
    if (!request.body.empty() && !json_type)
        breaches.push_back("a body without Content-Type: application/json on " + request.method + " " + request.path);
    if (request.body.empty() && content_type)
        breaches.push_back("Content-Type without a body on " + request.method + " " + request.path);
}

// Keys the client always sends in an account body, even when it has no value for them.
void check_account_body(const server_net::Request& request, std::vector<std::string>& breaches)
{
    std::vector<std::string_view> keys;
    if (request.path == "/v1/auth/register" || request.path == "/v1/auth/login")
        keys = {"deviceName", "devicePlatform"};
    else if (request.path == "/v1/auth/change-profile")
        keys = {"displayName"};
    // An empty key list means the path has no body rule, so the body of other requests is not
    // parsed here.
    if (request.method != "POST" || keys.empty())
        return;
    auto body = json::read_text<json::Value>(request.body);
    if (!body || !body->is_object()) {
        breaches.push_back("the body of " + request.path + " is not a JSON object");
        return;
    }
    for (std::string_view key : keys) {
        // Presence is what counts: {"displayName": null} passes, {} does not.
        if (!body->contains(key))
            breaches.push_back("no \"" + std::string(key) + "\" in the body of " + request.path);
    }
}

}  // namespace

std::vector<std::string> contract_breaches(const server_net::Request& request)
{
    std::vector<std::string> breaches;
    check_headers(request, breaches);
    check_account_body(request, breaches);
    return breaches;
}

}  // namespace server_router
