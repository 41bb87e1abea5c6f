#include "local_store/chunk_metadata.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

namespace local_store {
namespace {

constexpr std::string_view untagged_error = "data did not match any variant of untagged enum SyncChunkMetadata";

// Counts how often each of the three named keys occurs at the top level, since
// the parsed value keeps only one copy of a repeated key.
struct KeyCounts {
    int parent = 0, index = 0, total = 0;
};

std::optional<std::int32_t> int32_member(const nlohmann::json& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer())
        return std::nullopt;
    if (found->is_number_unsigned()) {
        auto value = found->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return std::nullopt;
        return static_cast<std::int32_t>(value);
    }
    auto value = found->get<std::int64_t>();
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string without_library_prefix(std::string message)
{
    // nlohmann prefixes its messages with "[json.exception.<kind>.<id>] ".
    if (message.starts_with("[json.exception.")) {
        auto end = message.find("] ");
        if (end != std::string::npos)
            message.erase(0, end + 2);
    }
    return message;
}

}  // namespace

std::expected<std::optional<std::string>, std::string>
chunk_metadata_to_json(const std::optional<SyncChunkMetadata>& metadata)
{
    if (!metadata)
        return std::optional<std::string>{};
    if (const auto* manifest = std::get_if<ChunkManifest>(&*metadata))
        return std::optional<std::string>("{\"total\":" + std::to_string(manifest->total) + "}");
    const auto& child = std::get<ChunkChild>(*metadata);
    std::string parent;
    try {
        parent = nlohmann::json(child.parent_object_id).dump();
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(without_library_prefix(error.what()));
    }
    return std::optional<std::string>("{\"parentObjectId\":" + parent + ",\"index\":" + std::to_string(child.index) +
                                      ",\"total\":" + std::to_string(child.total) + "}");
}

std::expected<std::optional<SyncChunkMetadata>, std::string>
parse_chunk_metadata(const std::optional<std::string_view>& column)
{
    if (!column)
        return std::optional<SyncChunkMetadata>{};
    KeyCounts counts;
    auto count_keys = [&counts](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        if (event == nlohmann::json::parse_event_t::key && depth == 1 && parsed.is_string()) {
            const auto& key = parsed.get_ref<const std::string&>();
            counts.parent += key == "parentObjectId";
            counts.index += key == "index";
            counts.total += key == "total";
        }
        return true;
    };
    nlohmann::json value;
    try {
        value = nlohmann::json::parse(column->begin(), column->end(), count_keys);
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(without_library_prefix(error.what()));
    }
    if (!value.is_object())
        return std::unexpected(std::string(untagged_error));

    auto total = int32_member(value, "total");
    auto index = int32_member(value, "index");
    auto parent = value.find("parentObjectId");
    bool child_fits = counts.parent == 1 && counts.index == 1 && counts.total == 1 && parent != value.end() &&
                      parent->is_string() && index && total;
    if (child_fits)
        return std::optional<SyncChunkMetadata>(ChunkChild{parent->get<std::string>(), *index, *total});
    if (counts.total == 1 && total)
        return std::optional<SyncChunkMetadata>(ChunkManifest{*total});
    return std::unexpected(std::string(untagged_error));
}

std::string chunk_object_id(std::string_view parent_id, std::int64_t index)
{
    char digits[24];
    std::snprintf(digits, sizeof digits, "%06lld", static_cast<long long>(index));
    return std::string(parent_id) + ":chunk:" + digits;
}

ChunkIdRange chunk_id_range(std::string_view parent_id)
{
    std::string prefix = std::string(parent_id) + ":chunk";
    return {prefix + ":", prefix + ";"};
}

bool looks_like_chunk_id(std::string_view object_id)
{
    constexpr std::string_view marker = ":chunk:";
    auto at = object_id.rfind(marker);
    if (at == std::string_view::npos)
        return false;
    auto suffix = object_id.substr(at + marker.size());
    return !suffix.empty() && std::all_of(suffix.begin(), suffix.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace local_store
