#pragma once
// The 21 synced collections and, for each, the client's own record reader: a
// record is accepted only when the reader takes it, and is stored as the
// reader's record written back, so one bad record can never break a
// collection on every device. Share fields are stripped on the way in.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server_workspace {

// A record as stored: canonical text, its id and its `updatedAt`.
struct Canonical {
    std::string text;
    std::string id;
    std::int64_t updated_at = 0;
};

// The finance document is one record, "root", without an id or `updatedAt` of its own.
inline constexpr std::string_view finance_collection = "finance";
inline constexpr std::string_view finance_object_id = "root";
// The server's stamp of its finance document, answered beside it: a client
// sends it back as `x-base-updated-at`, so that a write made from an older
// copy is answered 409 with the newer one instead of replacing it.
inline constexpr std::string_view finance_stamp_header = "x-updated-at";

bool is_collection(std::string_view name);

// The record read by its collection's reader and written back; `updated_at`
// replaces its `updatedAt` when given. The error is the reader's text.
std::expected<Canonical, std::string> canonical_record(std::string_view collection, std::string_view text,
                                                       std::optional<std::int64_t> updated_at = std::nullopt);

// Every collection name, for the export.
const std::vector<std::string_view>& collection_names();

}  // namespace server_workspace
