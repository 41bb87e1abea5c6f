// tcmalloc keeps the pages a large load frees for the next one: reusing them instead
// of faulting fresh pages in is most of what it gains. On its own it never hands them
// back, so a program left idle would go on holding what its largest list once needed.
// Freeing them at once loses the gain, so they decay instead: the free pages go back to
// the system once the program has allocated next to nothing for a whole second (a list
// and the work that follows it allocate hundreds of MiB in that time, and a burst of
// lists reuses the pages between them), and, while it stays busy, every few seconds the
// free pages that stayed free through the whole interval go back all the same.
#include <gperftools/malloc_extension_c.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>

namespace {

constexpr auto quiet_tick = std::chrono::seconds(1);
constexpr int ticks_per_release_while_busy = 5;
// The allocations of an idle program (timers, the odd event) over a tick stay far
// below this; one list of a few hundred tasks passes it.
constexpr std::size_t quiet_allocation_bytes = 4 * 1024 * 1024;

std::size_t numeric_property(const char* name)
{
    std::size_t bytes = 0;
    MallocExtension_GetNumericProperty(name, &bytes);
    return bytes;
}

std::size_t free_page_bytes() { return numeric_property("tcmalloc.pageheap_free_bytes"); }
std::size_t allocated_bytes() { return numeric_property("generic.current_allocated_bytes"); }

void release(std::size_t bytes)
{
    if (bytes > 0)
        MallocExtension_ReleaseToSystem(bytes);
}

std::size_t distance(std::size_t a, std::size_t b) { return a > b ? a - b : b - a; }

// What moved over a tick: the bytes in use, and the free pages (a list allocated and
// freed within the tick leaves the first where it was, but not the second).
struct HeapReading {
    std::size_t allocated = allocated_bytes();
    std::size_t free_pages = free_page_bytes();

    bool quiet_since(const HeapReading& before) const
    {
        return distance(allocated, before.allocated) < quiet_allocation_bytes &&
               distance(free_pages, before.free_pages) < quiet_allocation_bytes;
    }
};

[[noreturn]] void release_pages_left_free()
{
    HeapReading before;
    std::size_t free_at_interval_start = 0;
    int ticks = 0;
    for (;;) {
        std::this_thread::sleep_for(quiet_tick);
        const HeapReading now;
        if (now.quiet_since(before)) {
            release(now.free_pages);
        } else if (++ticks >= ticks_per_release_while_busy) {
            // Pages freed during the interval may be taken again at once; at most what was
            // free at its start, and is still free, has waited a whole interval.
            release(std::min(free_at_interval_start, now.free_pages));
            ticks = 0;
            free_at_interval_start = free_page_bytes();
        }
        before = HeapReading();
    }
}

[[maybe_unused]] const bool releasing = [] {
    std::thread(release_pages_left_free).detach();
    return true;
}();

}  // namespace
