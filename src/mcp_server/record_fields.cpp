/*
 * Reads single fields of a JSON record without ever reporting an error: a member that is absent or
 * of the wrong type counts as a fixed default. text_member does this for strings, and the share
 * and query tests are built on it.
 */
#include "mcp_server/record_fields.hpp"

#include "mcp_server/arguments.hpp"
#include "mcp_server/text_match.hpp"

namespace mcp_server {

std::optional<std::string_view> text_member(const json::Value& object, std::string_view key)
{
    if (!object.is_object())
        return std::nullopt;
    auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    // The view points into the object, so it must not be used after that member is changed or
    // erased.
    return std::string_view(found->get_ref<const std::string&>());
}

std::int64_t updated_at_key(const json::Value& record)
{
    auto found = record.find("updatedAt");
    if (found == record.end() || !found->is_number_integer())
        return 0;
    // Checked before the signed conversion: 2^63 would otherwise turn into a negative key and sort
    // below records that have no date.
    if (found->is_number_unsigned() && found->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return 0;
    return found->get<std::int64_t>();
}

bool share_allows_editing(const json::Value& record)
{
    auto share = record.find("share");
    // No share, or a null one, means the record is not shared. A share without a readable role is
    // not editable.
    if (share == record.end() || share->is_null())
        return true;
    return text_member(*share, "role") == std::optional<std::string_view>("editor");
}

bool matches_query(const json::Value& record, const std::optional<std::string>& query, std::string_view text_field)
{
    if (!query)
        return true;
    auto wanted = trimmed(*query);
    if (wanted.empty())
        return true;
    return contains_ignore_case(text_member(record, "title").value_or(""), wanted) ||
           contains_ignore_case(text_member(record, text_field).value_or(""), wanted);
}

bool has_tag(const json::Value& record, const std::optional<std::string>& tag)
{
    if (!tag)
        return true;
    auto tags = record.find("tags");
    if (tags == record.end() || !tags->is_array())
        return false;
    // Only the record's side is lowered here, so the caller must pass the tag in lower case:
    // "Work" in the record matches "work", but a wanted "Work" matches nothing.
    for (const auto& element : *tags)
        if (element.is_string() && unicode_lower(element.get_ref<const std::string&>()) == *tag)
            return true;
    return false;
}

}  // namespace mcp_server
