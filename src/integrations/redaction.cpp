#include "integrations/redaction.hpp"

#include <algorithm>

#include "text/ascii.hpp"
#include "json/value.hpp"

namespace integrations {
namespace {

void replace_all(std::string& text, std::string_view value)
{
    for (auto at = text.find(value); at != std::string::npos; at = text.find(value, at + redaction_mark.size()))
        text.replace(at, value.size(), redaction_mark);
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
    for (const auto& [key, value] : fields) {
        if (value.empty())
            continue;
        replace_all(text, value);
        replace_all(text, json_escaped(value));
    }
    return text;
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
