#pragma once
// The text of a list reply: records written one after another, each but the
// list's first after a comma. A long list is written in runs on a few threads,
// each run into a text of its own, and the runs are joined once.
#include "local_store/parallel_runs.hpp"
#include "json/text.hpp"
#include "json/write.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace sync_collection {

// From this many records on, a list reply is written on a few threads.
inline constexpr std::size_t parallel_reply_records = 4'000;

// Appends records [begin, end). Unless `room` says how long they will be, the
// text is sized from its first records, so that a long run is not copied over
// and over as it grows.
template <class Record>
void append_records(std::string& text, const std::vector<Record>& records, std::size_t begin, std::size_t end,
                    std::size_t room)
{
    constexpr std::size_t sample = 16;
    const std::size_t start = text.size();
    text.reserve(start + room);
    for (std::size_t i = begin; i < end; ++i) {
        if (i > 0)
            text += ',';
        json::append_text(text, records[i]);
        if (room == 0 && i + 1 - begin == sample && end - begin > sample)
            text.reserve(start + (text.size() - start) / sample * (end - begin) * 9 / 8);
    }
}

// "[", the runs in their order, "]"; the runs are released as they are copied.
json::Text join_list_runs(std::vector<std::string> runs);

template <class Record>
json::Text list_text_in_parallel(const std::vector<Record>& records)
{
    // Small enough that the threads finish together, large enough that each run's text is sized well.
    constexpr std::size_t run = 256;
    std::vector<std::string> runs((records.size() + run - 1) / run);
    local_store::for_each_run(records.size(), run, [&](std::size_t begin, std::size_t end) {
        append_records(runs[begin / run], records, begin, end, 0);
    });
    return join_list_runs(std::move(runs));
}

}  // namespace sync_collection
