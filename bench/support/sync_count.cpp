#include "support/sync_count.hpp"

#include <atomic>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<std::uint64_t> syncs{0};
}  // namespace

namespace bench {

std::uint64_t durable_syncs() { return syncs.load(); }

}  // namespace bench

// Defined in the program, these take the place of the C library's for every
// shared library it loads.
extern "C" int fsync(int fd)
{
    ++syncs;
    return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    ++syncs;
    return static_cast<int>(syscall(SYS_fdatasync, fd));
}
