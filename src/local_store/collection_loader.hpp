#pragma once
// Loading a whole collection: every row newest first, chunked objects put
// back together, each object decrypted and parsed. An object that does not
// decrypt or parse is skipped and counted, and one warning line on standard
// error reports the count; the next sync replaces it. Only a failure to open
// or read the database, a malformed chunk description or a vault key that
// cannot be had fails the load.
#include "local_store/record_policy.hpp"

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace local_store {

class UserStore;

// Hands the plaintext of every decrypted object to `accept`, plain rows first
// (newest first; equal stamps by id), then reassembled chunked objects by id;
// `accept` answers false when its reader refuses the text. Returns the number
// of skipped objects.
std::expected<std::size_t, std::string> scan_collection(UserStore& store, std::string_view collection,
                                                        const std::function<bool(std::string_view)>& accept);

// The number of the collection's rows, chunk rows and tombstones included:
// enough room for every record it holds.
std::expected<std::size_t, std::string> count_rows(UserStore& store, std::string_view collection);

template <PayloadPolicy P>
std::expected<std::vector<typename P::Record>, std::string> load_collection(UserStore& store,
                                                                            std::string_view collection)
{
    std::vector<typename P::Record> records;
    auto room = count_rows(store, collection);
    if (!room)
        return std::unexpected(room.error());
    records.reserve(*room);
    auto scanned = scan_collection(store, collection, [&records](std::string_view text) {
        auto record = P::parse(text);
        if (!record)
            return false;
        records.push_back(std::move(*record));
        return true;
    });
    if (!scanned)
        return std::unexpected(scanned.error());
    return records;
}

}  // namespace local_store
