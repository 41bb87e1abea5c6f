#pragma once
// A JSON file of earlier versions in the data folder, copied into the store
// once: the marker records that the copy is done. The file is only ever read.
//
// A file that cannot be read as its records costs one warning line and is left
// as it is; the commands go on without it, and it is tried again once its
// content changes (mended by hand, say).
#include "local_store/user_store.hpp"
#include "json/read.hpp"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace local_store {

struct LegacyFile {
    std::string_view name;  // in the data folder
    std::string_view marker;  // set once the copy is done
    std::string_view damaged_key;  // the digest of the damaged content last reported
    std::string_view parse_error;  // the warning's words before the reader's error
};

// The non-template part: `parse` reads the text (its error marks the file
// damaged) and `copy` stores what it read.
std::expected<void, std::string>
import_legacy_text_once(UserStore& store, const LegacyFile& file,
                        const std::function<std::expected<void, std::string>(std::string_view)>& parse,
                        const std::function<std::expected<void, std::string>()>& copy);

// Reads the file as a `Contents` and hands it to `copy`, once per store.
template <class Contents>
std::expected<void, std::string>
import_legacy_file_once(UserStore& store, const LegacyFile& file,
                        const std::function<std::expected<void, std::string>(const Contents&)>& copy)
{
    std::optional<Contents> contents;
    return import_legacy_text_once(
        store, file,
        [&](std::string_view text) -> std::expected<void, std::string> {
            auto parsed = json::read_text<Contents>(text);
            if (!parsed)
                return std::unexpected(parsed.error());
            contents = std::move(*parsed);
            return {};
        },
        [&] { return copy(*contents); });
}

}  // namespace local_store
