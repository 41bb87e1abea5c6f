#pragma once
// What the web process extension counts as the pages' work when it asks whether they
// have gone idle.
#include <sys/resource.h>

namespace page_extension {

// The pages' work (script, style, layout, painting) runs on the main thread, in user
// space. The engine's own periodic memory check runs on the same thread and reads the
// process's whole memory map from the kernel: about 40 ms once ten thousand tasks are
// shown, most of it system time. Counted as work, it set off a full collection of an
// idle page after every check. The helper threads' time (the engine's markers, its page
// release after a collection) is not the pages' either. Call it on the main thread.
inline double page_work_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
}

}  // namespace page_extension
