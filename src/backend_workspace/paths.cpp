/*
 * Builds the API paths in layers: path_segment checks and encodes one name, collection_path puts
 * it under the fixed prefix, and the other paths extend that result. An error from a segment is
 * returned in place of a path.
 */
#include "backend_workspace/paths.hpp"

#include <fmt/format.h>

#include "result/try.hpp"
#include "text/percent_encoding.hpp"

namespace backend_workspace {

std::expected<std::string, std::string> path_segment(std::string_view text)
{
    // Encoding leaves dots as they are, and URL handling may resolve ".." to the parent path; an
    // empty id would leave just the collection path and a slash.
    if (text.empty() || text == "." || text == "..")
        return std::unexpected(fmt::format("\"{}\" cannot be used as a collection name or record id", text));
    return text::percent_encode_segment(text, text::SegmentBytes::path_characters);
}

std::expected<std::string, std::string> collection_path(std::string_view collection)
{
    return fmt::format("/v1/workspace/{}", TRY(path_segment(collection)));
}

std::expected<std::string, std::string> object_path(std::string_view collection, std::string_view id)
{
    // Already encoded; a second pass would turn "%20" into "%2520".
    std::string base = TRY(collection_path(collection));
    return fmt::format("{}/{}", base, TRY(path_segment(id)));
}

std::expected<std::string, std::string> changes_path(std::string_view collection, std::int64_t since,
                                                     std::int64_t limit)
{
    return fmt::format("{}/changes?since={}&limit={}", TRY(collection_path(collection)), since, limit);
}

std::expected<std::string, std::string> import_path(std::string_view collection)
{
    return fmt::format("{}/import", TRY(collection_path(collection)));
}

}  // namespace backend_workspace
