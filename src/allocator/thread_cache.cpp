#include "allocator/thread_cache.hpp"

// Declared weak, so that what links this module keeps the allocator its executable
// chose: with tcmalloc linked in this is tcmalloc's, without it the address is null.
extern "C" void MallocExtension_MarkThreadTemporarilyIdle() __attribute__((weak));

namespace allocator {

void hand_back_thread_cache()
{
    if (MallocExtension_MarkThreadTemporarilyIdle)
        MallocExtension_MarkThreadTemporarilyIdle();
}

}  // namespace allocator
