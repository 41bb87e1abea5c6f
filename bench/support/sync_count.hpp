#pragma once
// How many times the process has asked the kernel to make a file durable
// (fsync and fdatasync, on files and folders alike). The benchmark program
// defines both calls itself, so SQLite's calls reach the count before the kernel.
#include <cstdint>

namespace bench {

std::uint64_t durable_syncs();

}  // namespace bench
