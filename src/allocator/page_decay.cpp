// tcmalloc keeps the pages a large load frees for the next one: reusing them instead
// of faulting fresh pages in is most of what it gains. On its own it never hands them
// back, so a program left idle would go on holding what its largest list once needed.
// Freeing them at once loses the gain, so they decay instead: every few seconds, the
// free pages that stayed free through the whole interval go back to the system.
#include <gperftools/malloc_extension_c.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>

namespace {

constexpr auto release_interval = std::chrono::seconds(5);

std::size_t free_page_bytes()
{
    std::size_t bytes = 0;
    MallocExtension_GetNumericProperty("tcmalloc.pageheap_free_bytes", &bytes);
    return bytes;
}

[[noreturn]] void release_pages_left_free()
{
    std::size_t free_at_start = 0;
    for (;;) {
        std::this_thread::sleep_for(release_interval);
        // Pages freed during the interval may be taken again at once; at most what was
        // free at its start, and is still free, has waited a whole interval.
        if (std::size_t waited = std::min(free_at_start, free_page_bytes()); waited > 0)
            MallocExtension_ReleaseToSystem(waited);
        free_at_start = free_page_bytes();
    }
}

[[maybe_unused]] const bool releasing = [] {
    std::thread(release_pages_left_free).detach();
    return true;
}();

}  // namespace
