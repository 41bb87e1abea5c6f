#pragma once
// The workspace API's paths. Collection names and record ids come from users,
// other devices and the server; each is put into a path as exactly one
// percent-encoded segment, so that an id such as "../../account" or "a/b?c"
// can never reach another endpoint. Ids made of letters, digits and "-._~:@"
// (all the program makes) pass unchanged.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace backend_workspace {

// One path segment, percent-encoded; "", "." and ".." are refused.
std::expected<std::string, std::string> path_segment(std::string_view text);

// "/v1/workspace/{collection}"
std::expected<std::string, std::string> collection_path(std::string_view collection);
// "/v1/workspace/{collection}/{id}"
std::expected<std::string, std::string> object_path(std::string_view collection, std::string_view id);
// "/v1/workspace/{collection}/changes?since={}&limit={}"
std::expected<std::string, std::string> changes_path(std::string_view collection, std::int64_t since,
                                                     std::int64_t limit);
// "/v1/workspace/{collection}/import"
std::expected<std::string, std::string> import_path(std::string_view collection);

}  // namespace backend_workspace
