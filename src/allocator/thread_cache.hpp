#pragma once
// Each thread keeps its own cache of the blocks it freed, for its next allocations, and
// gives them back only once it frees more than its share; a pool thread that ran one
// large job keeps megabytes of them through every idle minute after it. Handed back at
// the job's end, they go to the shared lists, from where whole free pages go back to the
// system (page_decay.cpp); the thread's next job takes what it needs from those lists.
namespace allocator {

// For a pool thread at the end of a job. Does nothing where the program runs without
// tcmalloc (a sanitized build).
void hand_back_thread_cache();

}  // namespace allocator
