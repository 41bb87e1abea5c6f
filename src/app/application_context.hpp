#pragma once
// The fixed description of the program: identity, the windows that exist from the
// start, the security policy of its pages and the embedded front end.
#include <string>
#include <vector>

#include "assets/asset_table.hpp"
#include "platform/desktop/window_definition.hpp"

namespace app {

struct ApplicationContext {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<platform::WindowDefinition> windows;
    std::string content_security_policy;
    const assets::AssetTable* assets = nullptr;
};

std::vector<platform::WindowDefinition> window_table();

// Pages may load only what the app itself serves; the native side is reached through
// the bridge, never over the network, and no page may be framed or frame others.
std::string content_security_policy();

ApplicationContext build_application_context(const assets::AssetTable& assets);

}  // namespace app
