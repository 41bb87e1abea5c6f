#pragma once
// A page that keeps the last list it was given offers that list's version with
// its next call (the list's `unchangedSince` argument, "" when it keeps none);
// the list then answers in one of four forms:
//   {"version":"<v>","records":[...]}   the records, and the version to offer next
//   {"version":"<v>","unchanged":true}  the records are those of the version offered
//   {"version":"<v>","since":"<offered>","records":[...]}
//                                       what changed since the version offered (list_delta.hpp)
//   [...]                               the records alone, with no version to offer
// Without the argument it answers the records alone, as every other caller reads them.
//
// The version names this process, the count of user changes, the mode, the
// collection, the collection's change counter in the store (every write of its
// rows, by any connection or process, moves it), and for a list that merges the
// server's list, a digest of that list. So a sign-in, a sign-out, a mode
// switch, any write of the collection's rows, another server list, or a version
// from an earlier run or another collection, is never "unchanged".
//
// Signed out, the version is taken before the list, from the store alone (no
// server list kept from a fetch). Signed in, it is taken inside the list, once
// its exchange with the server is over and before its local load (`ListAsk`):
// a sync v2 pull writes what the server brought to the store, and a legacy
// fetch gives the server's list that the answer merges. An answer that could
// differ under the same version gets none: a legacy list that may prune local
// records the server no longer lists (whether it prunes depends on the clock),
// and a collection whose list ends in a step of its own.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "json/text.hpp"

namespace sync_collection {

class GivenAnswers;

inline constexpr const char* unchanged_since_key = "unchangedSince";

// `basis`: what else beside the store the answer is built from ("" for nothing).
std::string list_version(std::uint64_t user_generation, bool v2, std::string_view collection, std::int64_t counter,
                         std::string_view basis = {});

json::Text unchanged_reply(const std::string& version);
// The records' text wrapped with their version.
json::Text versioned_reply(const std::string& version, const json::Text& records);

// A signed-in list asked with the version of an answer its caller keeps.
class ListAsk {
public:
    // Hands the "unchanged" reply to the caller; false when the caller no longer
    // waits for it (the list then goes on to build its answer).
    using TakeUnchanged = std::function<bool(json::Text)>;

    // With `given`, an answer that has changed is sent as what changed (list_delta.hpp).
    ListAsk(std::uint64_t user_generation, std::string offered, std::shared_ptr<GivenAnswers> given = nullptr)
        : generation_(user_generation)
        , offered_(std::move(offered))
        , given_(std::move(given))
    {
    }

    void hand_unchanged_to(TakeUnchanged take) { take_ = std::move(take); }

    // Called by the list once its exchange is over and before its load, with
    // the collection's change counter read then and `basis`: makes the
    // version, and says whether it is the one offered.
    bool settle(bool v2, std::string_view collection, std::int64_t counter, std::string_view basis);
    // Hands the "unchanged" reply to the caller: true when the list may stop there.
    bool hand_over_unchanged();

    // The reply as the caller receives it; nullopt records: the list stopped at `settle`.
    json::Text reply(std::optional<json::Text> records) const;

private:
    std::uint64_t generation_;
    std::string offered_;
    std::shared_ptr<GivenAnswers> given_;
    TakeUnchanged take_;
    std::string collection_;
    std::optional<std::string> version_;
};

}  // namespace sync_collection
