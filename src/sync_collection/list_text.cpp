#include "sync_collection/list_text.hpp"

#include <cstring>

namespace sync_collection {

json::Text join_list_runs(std::vector<std::string> runs)
{
    std::vector<std::size_t> offsets(runs.size());
    std::size_t size = 1;
    for (std::size_t run = 0; run < runs.size(); ++run) {
        offsets[run] = size;
        size += runs[run].size();
    }
    ++size;
    json::Text reply;
    // Copied on several threads, so that the reply's fresh memory is touched on several cores.
    reply.text.resize_and_overwrite(size, [&](char* out, std::size_t) {
        out[0] = '[';
        local_store::for_each_run(runs.size(), 1, [&](std::size_t run, std::size_t) {
            std::memcpy(out + offsets[run], runs[run].data(), runs[run].size());
            runs[run] = std::string();
        });
        out[size - 1] = ']';
        return size;
    });
    return reply;
}

}  // namespace sync_collection
