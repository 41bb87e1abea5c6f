/*
 * Indexes the embedded files by key and unpacks one on demand, into a new string each time.
 */
#include "assets/asset_table.hpp"

#include <brotli/decode.h>
#include <fmt/format.h>

namespace assets {

AssetTable::AssetTable(std::span<const Asset> entries)
{
    index_.reserve(entries.size());
    // The index stores pointers into `entries`, not copies, and emplace keeps the first entry when
    // a key repeats.
    for (const Asset& entry : entries)
        index_.emplace(entry.key, &entry);
}

const Asset* AssetTable::find(std::string_view key) const
{
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : found->second;
}

std::expected<std::string, std::string> decompress(const Asset& asset)
{
    std::string bytes(asset.size, '\0');
    std::size_t decoded_size = bytes.size();
    auto* out = reinterpret_cast<std::uint8_t*>(bytes.data());
    BrotliDecoderResult result =
        BrotliDecoderDecompress(asset.compressed.size(), asset.compressed.data(), &decoded_size, out);
    // decoded_size goes in as the buffer's capacity and comes back as the bytes written, so output
    // shorter than asset.size fails too.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != asset.size)
        return std::unexpected(fmt::format("the embedded file {} is damaged", asset.key));
    return bytes;
}

}  // namespace assets
