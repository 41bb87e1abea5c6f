#pragma once
// Saving an account export under a dated name that never replaces an earlier file.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "backend_auth/backend.hpp"

namespace backend_auth {

// Writes the content into the Downloads folder (else Documents) as
// "zintra-export-{date}.json", or "zintra-export-{date}-{n}.json" with n = 2, 3, ...
// for the first name still free. The file is created exclusively with mode 0600,
// so neither an existing file nor a link planted under the name is ever written
// through. Errors: "could not find a folder to save into: {}",
// "could not write the export: {}".
std::expected<std::filesystem::path, std::string> save_account_export(const BackendHooks& hooks,
                                                                      std::string_view content);

}  // namespace backend_auth
