#pragma once
// The front end's files, compressed one by one with Brotli and compiled into the
// executable. Keys are the paths a page requests: "/index.html", "/assets/App-1a2b3c4d.js".
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace assets {

struct Asset {
    std::string_view key;
    std::span<const std::uint8_t> compressed;
    std::size_t size = 0;  // bytes once decompressed
};

// Constant-time lookup by exact key over entries that live for the whole process.
class AssetTable {
public:
    explicit AssetTable(std::span<const Asset> entries);
    const Asset* find(std::string_view key) const;
    std::size_t size() const { return index_.size(); }

private:
    std::unordered_map<std::string_view, const Asset*> index_;
};

std::expected<std::string, std::string> decompress(const Asset& asset);

}  // namespace assets
