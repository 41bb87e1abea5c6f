#pragma once
// Answers a page's request for a path of the app's own origin from the asset table.
#include <string>
#include <string_view>

#include "assets/asset_table.hpp"

namespace assets {

struct Response {
    int status = 200;
    std::string content_type;
    std::string body;
};

// The key a request path resolves to, after the fallbacks that make every unknown
// path yield the host document; empty when not even "/index.html" exists.
std::string resolve_key(const AssetTable& table, std::string_view request_path);

std::string_view content_type_for(std::string_view key);

std::string percent_decode(std::string_view text);

Response serve(const AssetTable& table, std::string_view request_path);

}  // namespace assets
