#pragma once
// The policy for records kept as plain JSON values: the push-queue entries
// written on hand-over and the objects the sync push reads back.
#include "json/value.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace local_store {

struct JsonValuePolicy {
    using Record = json::Value;
    // Compact, keys in ascending order.
    static std::expected<std::string, std::string> serialize(const json::Value& value);
    // Exactly one JSON document, with nothing after it but white space.
    static std::expected<json::Value, std::string> parse(std::string_view text);
};

}  // namespace local_store
