#pragma once
// Short digests of text, by which this device recognises what it wrote or
// reported before.
#include <string>
#include <string_view>

namespace local_store {

// 32 hex digits of BLAKE2b over the text.
std::string text_digest(std::string_view text);

}  // namespace local_store
