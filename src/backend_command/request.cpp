/*
 * Turns a path template, ids and optional query values into one request's method, path and body;
 * nothing is sent here. The path flows from fill_path, through append_query_string where a query
 * is wanted, into a Request by move.
 */
#include "backend_command/request.hpp"

#include "text/percent_encoding.hpp"

namespace backend_command {
namespace {

std::string encoded(std::string_view text)
{
    return text::percent_encode_segment(text, text::SegmentBytes::unreserved);
}

}  // namespace

std::string fill_path(std::string_view path_template, std::initializer_list<std::string_view> ids)
{
    std::string path;
    auto id = ids.begin();
    for (std::size_t at = 0; at < path_template.size();) {
        auto hole = path_template.find("{}", at);
        // With no hole left, hole is npos and substr clamps the length to the rest. "/a/{}/b" with
        // "x/y" adds "/a/", then "x%2Fy", goes on at 5 and adds "/b".
        path.append(path_template.substr(at, hole - at));
        if (hole == std::string_view::npos)
            break;
        // A hole without an id becomes empty text; surplus ids are ignored.
        if (id != ids.end())
            path.append(encoded(*id++));
        at = hole + 2;
    }
    return path;
}

std::string append_query_string(std::string path, std::initializer_list<QueryPair> pairs)
{
    // Changes only once a pair is written, so "?" still comes first when the first pair is
    // skipped.
    char separator = '?';
    for (const auto& pair : pairs) {
        if (!pair.value)
            continue;
        path.push_back(separator);
        path.append(pair.key);
        path.push_back('=');
        path.append(encoded(*pair.value));
        separator = '&';
    }
    return path;
}

std::optional<std::string> decimal(std::optional<std::int64_t> value)
{
    if (!value)
        return std::nullopt;
    return std::to_string(*value);
}

Request get(std::string path) { return {http::Method::Get, std::move(path), std::nullopt}; }
Request remove(std::string path) { return {http::Method::Delete, std::move(path), std::nullopt}; }
Request post(std::string path, const json::Value& body)
{
    return {http::Method::Post, std::move(path), backend_workspace::json_body(body)};
}
Request patch(std::string path, const json::Value& body)
{
    return {http::Method::Patch, std::move(path), backend_workspace::json_body(body)};
}

}  // namespace backend_command
