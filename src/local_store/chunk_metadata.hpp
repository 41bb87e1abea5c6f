#pragma once
// The chunk_metadata column: absent on a plain row, the manifest form
// {"total"} on the parent row of a chunked object, the child form
// {"parentObjectId","index","total"} on each chunk row. The two forms carry
// no tag; a text is read as a child first, then as a manifest.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace local_store {

struct ChunkChild {
    std::string parent_object_id;
    std::int32_t index = 0;
    std::int32_t total = 0;
    bool operator==(const ChunkChild&) const = default;
};

struct ChunkManifest {
    std::int32_t total = 0;
    bool operator==(const ChunkManifest&) const = default;
};

using SyncChunkMetadata = std::variant<ChunkChild, ChunkManifest>;

// Compact JSON, keys in the order above; nullopt for absent metadata.
std::expected<std::optional<std::string>, std::string>
chunk_metadata_to_json(const std::optional<SyncChunkMetadata>& metadata);

// nullopt for a NULL column.
std::expected<std::optional<SyncChunkMetadata>, std::string>
parse_chunk_metadata(const std::optional<std::string_view>& column);

inline std::int32_t chunk_total(const SyncChunkMetadata& metadata)
{
    return std::visit([](const auto& form) { return form.total; }, metadata);
}

// The row id of chunk `index` of the object: "<id>:chunk:<index, at least 6 digits>".
std::string chunk_object_id(std::string_view parent_id, std::int64_t index);

// Every chunk row id of the object sorts at or after `first` and before `last`.
struct ChunkIdRange {
    std::string first;
    std::string last;
};
ChunkIdRange chunk_id_range(std::string_view parent_id);

// True when the id has the shape of a chunk row's id and so could collide with
// a chunk row of another object.
bool looks_like_chunk_id(std::string_view object_id);

}  // namespace local_store
