#pragma once
// The notes file of earlier versions (notes.json in the data folder), copied
// into the store once. The file is only ever read.
//
// A file that cannot be read as notes costs one warning line and is left as
// it is; the notes commands go on without it, and it is tried again once its
// content changes (mended by hand, say).
#include "local_store/user_store.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace notes_store {

inline constexpr std::string_view legacy_notes_file_name = "notes.json";

std::expected<void, std::string> migrate_notes_json(local_store::UserStore& store);

}  // namespace notes_store
