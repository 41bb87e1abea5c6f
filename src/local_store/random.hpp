#pragma once
#include <cstdint>
#include <string>

namespace local_store {

// Initialises libsodium once per process; safe from any thread.
void ensure_sodium();

// A random version-4 UUID as 36 lower-case hyphenated characters.
std::string new_operation_id();

// Milliseconds since the Unix epoch, UTC.
std::int64_t now_epoch_ms();

}  // namespace local_store
