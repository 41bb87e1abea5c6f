/*
 * Turns one JSON arguments object into typed values or an error text for the caller. The readers
 * get their member through `find_argument`, and a wrong type ends in `refuse`, which names the
 * key. `limit_arg` builds on `optional_integer_arg` and `one_of_arg` on `optional_string_arg`, so
 * a change in how those treat absent, null or mistyped members reaches them too. Nothing is kept
 * between calls.
 */
#include "mcp_server/arguments.hpp"

#include "text/ascii.hpp"
#include "text/white_space.hpp"

#include <fmt/format.h>

namespace mcp_server {
namespace {

// The template comes in as a parameter, so fmt can't check it at compile time; `fmt::runtime`
// moves the check to run time. Keep one `{}` in it for the key.
std::unexpected<std::string> refuse(std::string_view template_text, std::string_view key)
{
    return std::unexpected(fmt::format(fmt::runtime(template_text), key));
}

// A number written without fraction or exponent within the signed 64-bit range.
std::optional<std::int64_t> whole_number(const json::Value& value)
{
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            auto unsigned_value = value.get<std::uint64_t>();
            // Must come before the cast: 9223372036854775808 is one past INT64_MAX and would turn
            // negative.
            if (unsigned_value > static_cast<std::uint64_t>(INT64_MAX))
                return std::nullopt;
            return static_cast<std::int64_t>(unsigned_value);
        }
        return value.get<std::int64_t>();
    }
    return std::nullopt;
}

}  // namespace

std::string trimmed(std::string_view text) { return std::string(text::trim_white_space(text)); }

const json::Value* find_argument(const json::Value& arguments, std::string_view key)
{
    if (!arguments.is_object())
        return nullptr;
    auto found = arguments.find(key);
    // The pointer leads into `arguments`, so it is good for as long as that object lives
    // unchanged.
    return found == arguments.end() ? nullptr : &*found;
}

Read<std::string> required_string_arg(const json::Value& arguments, std::string_view key)
{
    const json::Value* value = find_argument(arguments, key);
    if (!value)
        return refuse("`{}` is required", key);
    if (!value->is_string())
        return refuse("`{}` must be a string", key);
    auto text = trimmed(value->get_ref<const std::string&>());
    if (text.empty())
        return refuse("`{}` must not be empty", key);
    return text;
}

// Returns the text untrimmed, so a blank one comes back as a present value, unlike in
// `required_string_arg` and `clearable_string_arg`.
Read<std::optional<std::string>> optional_string_arg(const json::Value& arguments, std::string_view key)
{
    const json::Value* value = find_argument(arguments, key);
    if (!value || value->is_null())
        return std::optional<std::string>();
    if (!value->is_string())
        return refuse("`{}` must be a string", key);
    return std::optional<std::string>(value->get<std::string>());
}

Read<std::optional<bool>> optional_bool_arg(const json::Value& arguments, std::string_view key)
{
    const json::Value* value = find_argument(arguments, key);
    if (!value || value->is_null())
        return std::optional<bool>();
    if (!value->is_boolean())
        return refuse("`{}` must be true or false", key);
    return std::optional<bool>(value->get<bool>());
}

Read<FieldUpdate<std::int64_t>> optional_integer_arg(const json::Value& arguments, std::string_view key)
{
    const json::Value* value = find_argument(arguments, key);
    if (!value)
        return Keep{};
    if (value->is_null())
        return Clear{};
    if (!value->is_number())
        return refuse("`{}` must be a number or null", key);
    // 2.5 passes the number check above and is refused here, as is an integer outside the signed
    // 64-bit range.
    auto whole = whole_number(*value);
    if (!whole)
        return refuse("`{}` must be a whole number", key);
    return Set<std::int64_t>{*whole};
}

Read<FieldUpdate<std::string>> clearable_string_arg(const json::Value& arguments, std::string_view key)
{
    const json::Value* value = find_argument(arguments, key);
    if (!value)
        return Keep{};
    if (value->is_null())
        return Clear{};
    if (!value->is_string())
        return refuse("`{}` must be a string or null", key);
    auto text = trimmed(value->get_ref<const std::string&>());
    // Tested after trimming, so "   " clears the field just as null does.
    if (text.empty())
        return Clear{};
    return Set<std::string>{std::move(text)};
}

Read<std::size_t> limit_arg(const json::Value& arguments)
{
    constexpr std::int64_t default_limit = 50;
    constexpr std::int64_t most = 500;
    auto read = optional_integer_arg(arguments, "limit");
    if (!read)
        return std::unexpected(read.error());
    // Absent (`Keep`) and null (`Clear`) both lack a `Set`, so both give 50.
    auto* set = std::get_if<Set<std::int64_t>>(&*read);
    if (!set)
        return static_cast<std::size_t>(default_limit);
    // Clamped while still signed: -3 becomes 1 instead of a huge `std::size_t`, 20 stays, and 1000
    // becomes 500.
    return static_cast<std::size_t>(std::clamp<std::int64_t>(set->value, 1, most));
}

Read<std::optional<std::string>> one_of_arg(const json::Value& arguments, std::string_view key,
                                            std::initializer_list<std::string_view> allowed)
{
    auto text = optional_string_arg(arguments, key);
    // Hands on both an error and an absent value as they are.
    if (!text || !*text)
        return text;
    // " Done " becomes "done" and matches it. The entries of `allowed` are not lowered, so they
    // must be written in lower case. A blank text is present and is refused unless the list holds
    // an empty entry.
    auto wanted = text::ascii_lower(text::trim_white_space(**text));
    for (auto value : allowed)
        if (wanted == value)
            return std::optional<std::string>(std::string(value));
    return std::unexpected(fmt::format("`{}` must be one of: {}", key, fmt::join(allowed, ", ")));
}

Read<std::optional<json::Value>> tags_arg(const json::Value& arguments)
{
    const json::Value* value = find_argument(arguments, "tags");
    if (!value || value->is_null())
        return std::optional<json::Value>();
    // Built once for both exits below: one element that is no string refuses the whole list.
    auto refusal = refuse("`{}` must be an array of strings", "tags");
    if (!value->is_array())
        return refusal;
    json::Value tags = json::Value::array();
    for (const auto& element : *value) {
        if (!element.is_string())
            return refusal;
        auto tag = trimmed(element.get_ref<const std::string&>());
        // ["a", " ", "a"] gives ["a", "a"]: blanks go, duplicates stay. A list of blanks gives an
        // empty array, which differs from the none of an absent list.
        if (!tag.empty())
            tags.push_back(std::move(tag));
    }
    return std::optional<json::Value>(std::move(tags));
}

}  // namespace mcp_server
