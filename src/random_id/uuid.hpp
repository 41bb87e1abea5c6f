#pragma once
#include <expected>
#include <string>

namespace random_id {

// A random version-4 UUID in its 36-character lower-case form, from the
// system's secure random source; an error when that source fails.
std::expected<std::string, std::string> new_uuid();

}  // namespace random_id
