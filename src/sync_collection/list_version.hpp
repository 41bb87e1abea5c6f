#pragma once
// A page that keeps the last list it was given offers that list's version with
// its next call (the list's `unchangedSince` argument, "" when it keeps none);
// the list then answers in one of three forms:
//   {"version":"<v>","records":[...]}   the records, and the version to offer next
//   {"version":"<v>","unchanged":true}  the records are those of the version offered
//   [...]                               the records alone, with no version to offer
// Without the argument it answers the records alone, as every other caller reads them.
//
// Only an answer built from the store alone gets a version: nobody signed in (a
// signed-in list exchanges with the server, which the store does not count), and
// no server list kept from a fetch. The version names this process, the count of
// user changes, the mode, the collection and the collection's change counter in
// the store (every write of its rows, by any connection or process, moves it).
// So a sign-in, a sign-out, a mode switch, any write of the collection's rows,
// or a version from an earlier run or another collection, is never "unchanged".
#include <cstdint>
#include <string>
#include <string_view>

#include "json/text.hpp"

namespace sync_collection {

inline constexpr const char* unchanged_since_key = "unchangedSince";

std::string list_version(std::uint64_t user_generation, bool v2, std::string_view collection, std::int64_t counter);

json::Text unchanged_reply(const std::string& version);
// The records' text wrapped with their version.
json::Text versioned_reply(const std::string& version, const json::Text& records);

}  // namespace sync_collection
