#include "platform/updater/manifest.hpp"

#include <charconv>
#include <cstdint>
#include <vector>

#include "json/read.hpp"
#include "json/value.hpp"

namespace platform {
namespace {

struct Version {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre_release;
};

std::optional<std::uint64_t> number(std::string_view text)
{
    std::uint64_t value = 0;
    if (text.empty() || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

std::optional<Version> parse_version(std::string_view text)
{
    if (text.starts_with('v'))
        text.remove_prefix(1);
    text = text.substr(0, text.find('+'));  // build metadata has no precedence
    std::string_view core = text.substr(0, text.find('-'));
    auto parts = split(core, '.');
    if (parts.size() != 3)
        return std::nullopt;
    auto major = number(parts[0]), minor = number(parts[1]), patch = number(parts[2]);
    if (!major || !minor || !patch)
        return std::nullopt;
    Version version{*major, *minor, *patch, {}};
    if (core.size() < text.size()) {
        for (auto identifier : split(text.substr(core.size() + 1), '.')) {
            if (identifier.empty())
                return std::nullopt;
            version.pre_release.emplace_back(identifier);
        }
    }
    return version;
}

int compare_identifiers(const std::string& a, const std::string& b)
{
    auto na = number(a), nb = number(b);
    if (na && nb)
        return *na < *nb ? -1 : (*na > *nb ? 1 : 0);
    if (na)
        return -1;  // numeric identifiers sort before alphanumeric ones
    if (nb)
        return 1;
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

std::string_view current_platform_key()
{
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#else
    return "linux-unknown";
#endif
}

std::optional<int> compare_versions(std::string_view a, std::string_view b)
{
    auto va = parse_version(a), vb = parse_version(b);
    if (!va || !vb)
        return std::nullopt;
    for (auto [x, y] : {std::pair{va->major, vb->major}, {va->minor, vb->minor}, {va->patch, vb->patch}})
        if (x != y)
            return x < y ? -1 : 1;
    if (va->pre_release.empty() || vb->pre_release.empty())
        return va->pre_release.empty() == vb->pre_release.empty() ? 0 : (va->pre_release.empty() ? 1 : -1);
    for (std::size_t i = 0; i < va->pre_release.size() && i < vb->pre_release.size(); ++i)
        if (int order = compare_identifiers(va->pre_release[i], vb->pre_release[i]))
            return order;
    if (va->pre_release.size() == vb->pre_release.size())
        return 0;
    return va->pre_release.size() < vb->pre_release.size() ? -1 : 1;
}

std::expected<ReleaseManifest, std::string> read_manifest(std::string_view text, std::string_view platform_key)
{
    auto parsed = json::read_text<json::Value>(text);
    if (!parsed)
        return std::unexpected("the release manifest is not JSON: " + parsed.error());
    const json::Value& root = *parsed;
    if (!root.is_object())
        return std::unexpected("the release manifest is not a JSON object");
    auto version = root.find("version");
    if (version == root.end() || !version->is_string() || !parse_version(version->get<std::string>()))
        return std::unexpected("the release manifest has no valid version");
    ReleaseManifest manifest;
    manifest.version = version->get<std::string>();
    if (auto notes = root.find("notes"); notes != root.end() && notes->is_string())
        manifest.notes = *notes;
    if (auto date = root.find("pub_date"); date != root.end() && date->is_string())
        manifest.date = *date;
    auto platforms = root.find("platforms");
    if (platforms != root.end() && platforms->is_object()) {
        auto entry = platforms->find(std::string(platform_key));
        if (entry != platforms->end()) {
            auto url = entry->find("url");
            auto signature = entry->find("signature");
            if (!entry->is_object() || url == entry->end() || !url->is_string() || signature == entry->end() ||
                !signature->is_string())
                return std::unexpected("the release manifest's package entry is malformed");
            manifest.package = ReleasePackage{*url, *signature};
        }
    }
    return manifest;
}

}  // namespace platform
