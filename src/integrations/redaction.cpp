/*
 * Replaces submitted field values in a reply with a mark, and checks addresses before they are
 * opened. `redact_values` prefers to work on parsed JSON, where escapes are already resolved, and
 * falls back to the raw text when parsing fails.
 */
#include "integrations/redaction.hpp"

#include <algorithm>
#include <vector>

#include "text/ascii.hpp"
#include "json/format.hpp"
#include "json/read.hpp"
#include "json/value.hpp"

namespace integrations {
namespace {

// At each position the longest matching value wins: with "abcd" and "abcdef", the text "abcdefg"
// becomes the mark and "g". Output is never scanned again, so a value that occurs in the mark does
// no harm.
std::string replaced_in_one_pass(std::string_view text, const std::vector<std::string>& values)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t longest = 0;
        for (const auto& value : values)
            if (value.size() > longest && text.substr(at).starts_with(value))
                longest = value.size();
        if (longest == 0) {
            out += text[at++];
            continue;
        }
        out += redaction_mark;
        at += longest;
    }
    return out;
}

void redact_strings(json::Value& value, const std::vector<std::string>& values)
{
    if (value.is_string()) {
        value = replaced_in_one_pass(value.get_ref<const std::string&>(), values);
    } else if (value.is_structured()) {
        for (auto& item : value)
            redact_strings(item, values);
    }
}

// The value as it stands between the quotes of a JSON string.
std::string json_escaped(const std::string& value)
{
    auto quoted = json::Value(value).dump(-1, ' ', false, json::Value::error_handler_t::replace);
    return quoted.substr(1, quoted.size() - 2);
}

}  // namespace

std::string redact_values(std::string text, const std::map<std::string, std::string>& fields)
{
    std::vector<std::string> values;
    // Shorter values are left alone, as they would also match unrelated text.
    for (const auto& [key, value] : fields)
        if (value.size() >= shortest_redacted_value)
            values.push_back(value);
    if (values.empty())
        return text;
    if (auto document = json::read_text<json::Value>(text)) {
        redact_strings(*document, values);
        std::string written;
        json::append_value(written, *document);
        return written;
    }
    const std::size_t plain = values.size();
    // The count is fixed beforehand because the loop appends to the list it reads. In unparsed
    // text a value `a"b` may stand as `a\"b`, so both forms are searched.
    for (std::size_t i = 0; i < plain; ++i)
        values.push_back(json_escaped(values[i]));
    return replaced_in_one_pass(text, values);
}

bool is_authorisation_address(std::string_view address)
{
    constexpr std::string_view scheme = "https://";
    if (address.size() <= scheme.size() || text::ascii_lower(address.substr(0, scheme.size())) != scheme)
        return false;
    auto host = address.substr(scheme.size());
    if (host.front() == '/' || host.front() == '?' || host.front() == '#')
        return false;
    return std::ranges::none_of(address, [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
}

}  // namespace integrations
