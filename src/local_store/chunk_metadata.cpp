#include "local_store/chunk_metadata.hpp"

#include <algorithm>
#include <cstdio>

#include "text/utf8.hpp"
#include "json/buffered.hpp"
#include "json/form.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace local_store {

// Read through our reader: a repeated key or a value of the wrong type or
// beyond 32 bits makes a form not match; unknown keys are passed over.
constexpr auto json_form(std::type_identity<ChunkChild>)
{
    return json::record<ChunkChild>("ChunkChild", json::required("parentObjectId", &ChunkChild::parent_object_id),
                                    json::required("index", &ChunkChild::index),
                                    json::required("total", &ChunkChild::total));
}

constexpr auto json_form(std::type_identity<ChunkManifest>)
{
    return json::record<ChunkManifest>("ChunkManifest", json::required("total", &ChunkManifest::total));
}

constexpr auto json_form(std::type_identity<SyncChunkMetadata>)
{
    return json::untagged<SyncChunkMetadata>("SyncChunkMetadata");
}

std::expected<std::optional<std::string>, std::string>
chunk_metadata_to_json(const std::optional<SyncChunkMetadata>& metadata)
{
    if (!metadata)
        return std::optional<std::string>{};
    if (const auto* child = std::get_if<ChunkChild>(&*metadata); child && !text::is_valid_utf8(child->parent_object_id))
        return std::unexpected(std::string("a chunk's parent object id is not valid UTF-8"));
    return std::optional<std::string>(json::write_text(*metadata));
}

std::expected<std::optional<SyncChunkMetadata>, std::string>
parse_chunk_metadata(const std::optional<std::string_view>& column)
{
    if (!column)
        return std::optional<SyncChunkMetadata>{};
    // The syntax is checked first, so that only its errors carry a place.
    json::TextReader reader(*column);
    json::Buffered content;
    if (!json::read_whole(reader, content))
        return std::unexpected(reader.error().text());
    // Only an object is either form (a record could also be read from an array).
    if (content.kind != json::Buffered::Kind::object)
        return std::unexpected(json::no_matching_variant("SyncChunkMetadata").error.message);
    auto metadata = json::read_buffered<SyncChunkMetadata>(content);
    if (!metadata)
        return std::unexpected(metadata.error());
    return std::optional<SyncChunkMetadata>(std::move(*metadata));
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
