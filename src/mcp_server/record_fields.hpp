#pragma once
// What the task and note tools read alike of a record held as a JSON object:
// a text member, the sort key, the share role, the tag and query tests.
#include "json/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mcp_server {

// The member as text, or none when absent or not a string.
std::optional<std::string_view> text_member(const json::Value& object, std::string_view key);

// `updatedAt` as a sort key: absent, not a whole number or beyond 2^63 − 1 count as 0.
std::int64_t updated_at_key(const json::Value& record);

// A record shared with the user is editable only
// when its `share.role` is "editor".
bool share_allows_editing(const json::Value& record);

// A query blank after trimming matches everything; otherwise it is sought,
// case-insensitively, in the title and then in `text_field`.
bool matches_query(const json::Value& record, const std::optional<std::string>& query, std::string_view text_field);

// Lower-cased tag match over a `tags` array.
bool has_tag(const json::Value& record, const std::optional<std::string>& tag);

}  // namespace mcp_server
