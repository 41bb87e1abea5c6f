/*
 * Turns a request path into a response in three steps: resolve_key decodes the path and finds a
 * key the table holds, serve decompresses that asset, and content_type_for labels it by its
 * extension. A path that matches nothing falls back to the host document, so a 404 comes only from
 * a table without "/index.html".
 */
#include "assets/serve.hpp"

#include <array>
#include <optional>
#include <utility>

namespace assets {
namespace {

std::optional<int> hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

// Yields the last extension with its dot, so "/a/b.min.js" gives ".js". A dot before the last
// slash belongs to a folder: "/v1.2/readme" has no extension.
std::string_view extension_of(std::string_view key)
{
    std::size_t slash = key.rfind('/');
    std::size_t dot = key.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return key.substr(dot);
}

}  // namespace

std::string percent_decode(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text. A cut or malformed escape such as "%2" or "%zz" is
        // kept as it stands, and decoded output is not decoded again: "%2541" becomes "%41".
        if (text[i] == '%' && i + 2 < text.size()) {
            auto high = hex_digit(text[i + 1]);
            auto low = hex_digit(text[i + 2]);
            if (high && low) {
                decoded.push_back(static_cast<char>(*high * 16 + *low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

std::string resolve_key(const AssetTable& table, std::string_view request_path)
{
    std::string path = percent_decode(request_path);
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    // Both "/" and "//" end up here once one trailing slash is dropped, and so does an empty
    // request. path.front() below needs a non-empty path.
    if (path.empty() || path == "/")
        path = "index.html";
    std::string key = path.front() == '/' ? path : "/" + path;

    // The order decides which asset wins. "/docs/" has become "/docs" and tries "/docs",
    // "/docs.html", "/docs/index.html" and last the host document.
    const std::array<std::string, 4> candidates{key, key + ".html", key + "/index.html", "/index.html"};
    for (const std::string& candidate : candidates)
        if (table.find(candidate))
            return candidate;
    return {};
}

std::string_view content_type_for(std::string_view key)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> types{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".svg", "image/svg+xml"},
        {".mp3", "audio/mpeg"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".json", "application/json"},
        {".wasm", "application/wasm"},
    }};
    std::string_view extension = extension_of(key);
    // The match is exact and case-sensitive, so ".PNG" gets the octet-stream type.
    for (const auto& [known, type] : types)
        if (extension == known)
            return type;
    return "application/octet-stream";
}

Response serve(const AssetTable& table, std::string_view request_path)
{
    std::string key = resolve_key(table, request_path);
    if (key.empty())
        return {404, "text/plain", "not found"};
    // The find result can be dereferenced because resolve_key returns a non-empty key only after
    // finding it in this same table.
    auto bytes = decompress(*table.find(key));
    if (!bytes)
        return {500, "text/plain", bytes.error()};
    return {200, std::string(content_type_for(key)), std::move(*bytes)};
}

}  // namespace assets
