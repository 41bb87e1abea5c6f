#include "sync_engine/wire.hpp"

namespace sync_engine {

std::int64_t change_page_size(std::string_view collection)
{
    // Notes are large; smaller pages keep one page's memory and time bounded.
    return collection == "notes" ? 20 : 200;
}

}  // namespace sync_engine
