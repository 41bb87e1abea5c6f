/*
 * Builds the asset table from the generated list on the first call and hands every later caller
 * the same table.
 */
#include "assets/embedded.hpp"

namespace assets {

const AssetTable& embedded_assets()
{
    static const AssetTable table(embedded_asset_list());
    return table;
}

}  // namespace assets
