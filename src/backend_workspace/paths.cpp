#include "backend_workspace/paths.hpp"

#include <cctype>

#include <fmt/format.h>

namespace backend_workspace {
namespace {

bool passes_unencoded(unsigned char c)
{
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == ':' || c == '@';
}

}  // namespace

std::expected<std::string, std::string> path_segment(std::string_view text)
{
    if (text.empty() || text == "." || text == "..")
        return std::unexpected(fmt::format("\"{}\" cannot be used as a collection name or record id", text));
    std::string segment;
    segment.reserve(text.size());
    for (unsigned char c : text) {
        if (passes_unencoded(c))
            segment.push_back(static_cast<char>(c));
        else
            segment += fmt::format("%{:02X}", c);
    }
    return segment;
}

std::expected<std::string, std::string> collection_path(std::string_view collection)
{
    auto segment = path_segment(collection);
    if (!segment)
        return segment;
    return fmt::format("/v1/workspace/{}", *segment);
}

std::expected<std::string, std::string> object_path(std::string_view collection, std::string_view id)
{
    auto base = collection_path(collection);
    if (!base)
        return base;
    auto segment = path_segment(id);
    if (!segment)
        return segment;
    return fmt::format("{}/{}", *base, *segment);
}

std::expected<std::string, std::string> changes_path(std::string_view collection, std::int64_t since,
                                                     std::int64_t limit)
{
    auto base = collection_path(collection);
    if (!base)
        return base;
    return fmt::format("{}/changes?since={}&limit={}", *base, since, limit);
}

std::expected<std::string, std::string> import_path(std::string_view collection)
{
    auto base = collection_path(collection);
    if (!base)
        return base;
    return fmt::format("{}/import", *base);
}

}  // namespace backend_workspace
