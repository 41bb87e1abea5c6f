#pragma once
// The texts of a request that the backend refused.
#include <string>

#include "http/client.hpp"

namespace backend_workspace {

// "Backend request failed with status {}: {}" with the status text and the body
// as received (invalid UTF-8 replaced), or "Backend request failed with status {}"
// when the body is blank or could not be read.
std::string backend_status_error(const http::Response& response);

// "Backend request failed with status 401 Unauthorized".
std::string backend_unauthorized_error();

}  // namespace backend_workspace
