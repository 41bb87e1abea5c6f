#pragma once
// Once a kept list has changed, the page that offered its version is sent only
// what it lacks: the records that are new or changed, and for each record it
// holds already, its place in the answer it keeps:
//   {"version":"<v>","since":"<kept>","records":[0,1,{...},3]}
// A number is the place of a record, unchanged to the byte, in the answer
// given under "since"; an object is a record as in any list. A record of the
// kept answer whose place is not named is gone. So an edit, an addition, a
// delete or a new order costs the page one record's parse or none, instead of
// the whole list's trip and parse.
//
// For that the process remembers, for the last few versioned answers of each
// collection, a digest of each record's text in the answer's order; an answer
// it does not remember (another run's, one too long to keep) is sent whole.
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "local_store/digest.hpp"
#include "json/text.hpp"

namespace sync_collection {

// The page keeps no longer answer (bridge/keptLists.ts), so none is remembered.
inline constexpr std::size_t remembered_answer_limit = 8 * 1024 * 1024;

struct TextSpan {
    std::size_t begin;
    std::size_t end;
};

// The records of a list text: where each begins and ends, and the digest of
// each one's text.
struct ListRecords {
    std::vector<TextSpan> spans;
    std::vector<local_store::TextDigest> digests;
};

// The records of a list text, found in up to `parts` pieces of it side by side;
// nullopt when the text is not an array of objects.
std::optional<ListRecords> list_records_of(std::string_view list, std::size_t parts);

class GivenAnswers {
public:
    // The reply under `version` of the list text `records`: what changed since
    // `offered` when that is an answer remembered for the collection, else the
    // records whole with their version. This answer is remembered either way.
    json::Text reply(std::string_view collection, const std::string& version, const std::string& offered,
                     const json::Text& records);
    // Forgets every answer: they were the user's who has just left.
    void forget();

private:
    using Digests = std::vector<local_store::TextDigest>;
    struct Given {
        std::string version;
        std::shared_ptr<const Digests> digests;
    };

    // The digests remembered under `offered`, after `version`'s are remembered.
    std::shared_ptr<const Digests> remember(std::string_view collection, const std::string& version,
                                            std::shared_ptr<const Digests> digests, const std::string& offered);

    std::mutex mutex_;
    std::map<std::string, std::deque<Given>, std::less<>> given_;  // by collection, newest last
};

}  // namespace sync_collection
