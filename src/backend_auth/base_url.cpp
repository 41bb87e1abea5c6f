#include "backend_auth/base_url.hpp"

#include "local_store/secrets.hpp"

namespace backend_auth {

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

}  // namespace backend_auth
