/*
 * Gives plain JSON values the same writing and reading as declared records, with an envelope depth
 * of 0 and failures returned as text.
 */
#include "local_store/json_value_policy.hpp"

#include "local_store/declared_record_policy.hpp"

namespace local_store {

std::expected<std::string, std::string> JsonValuePolicy::serialize(const json::Value& value)
{
    return DeclaredRecordPolicy<json::Value>::serialize(value);
}

std::expected<json::Value, std::string> JsonValuePolicy::parse(std::string_view text)
{
    return DeclaredRecordPolicy<json::Value>::parse(text);
}

}  // namespace local_store
