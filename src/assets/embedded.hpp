#pragma once
// The asset table built from the front end's output folder at build time.
#include <span>

#include "assets/asset_table.hpp"

namespace assets {

// Generated: every file of the built front end, in key order.
std::span<const Asset> embedded_asset_list();

const AssetTable& embedded_assets();

}  // namespace assets
