#include "platform/desktop/origin.hpp"

namespace platform {

bool is_app_origin(std::string_view uri)
{
    if (!uri.starts_with(app_origin))
        return false;
    std::string_view rest = uri.substr(app_origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace platform
