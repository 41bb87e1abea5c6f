#include "backend_auth/base_url.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "local_store/secrets.hpp"
#include "text/ascii.hpp"

namespace backend_auth {
namespace {

// The host of an "http://" address: the authority without user information
// and port, IPv6 literals without their brackets.
std::string host_of(std::string_view url)
{
    url.remove_prefix(std::string_view("http://").size());
    auto authority = url.substr(0, url.find_first_of("/?#"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host;
    if (authority.starts_with('[')) {
        auto close = authority.find(']');
        host = close == std::string_view::npos ? std::string_view() : authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    return text::ascii_lower(host);
}

bool is_loopback_host(const std::string& host)
{
    if (host == "localhost")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace

std::expected<std::string, std::string> validate_backend_url(std::string_view text)
{
    auto url = local_store::trim_unicode_white_space(text);
    while (url.ends_with('/'))
        url.remove_suffix(1);
    if (url.empty())
        return std::unexpected("Backend URL is required");
    if (!url.starts_with("http://") && !url.starts_with("https://"))
        return std::unexpected("Backend URL must start with http:// or https://");
    return std::string(url);
}

std::expected<std::string, std::string> validate_endpoint_override(std::string_view text)
{
    auto url = validate_backend_url(text);
    if (url && url->starts_with("http://") && !is_loopback_host(host_of(*url)))
        return std::unexpected("Backend URL must start with https:// unless its host is this machine");
    return url;
}

}  // namespace backend_auth
