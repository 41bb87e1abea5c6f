#pragma once
#include <cstdint>
#include <string>

namespace local_store {

// Initialises libsodium once per process; safe from any thread. Every use of
// libsodium calls it first: initialising picks the fastest implementations,
// and an operation begun with the portable ones and carried on with the fast
// ones, on a thread that raced the first initialisation, reads its state in
// the wrong layout.
void ensure_sodium();

// A random version-4 UUID as 36 lower-case hyphenated characters.
std::string new_operation_id();

// Milliseconds since the Unix epoch, UTC.
std::int64_t now_epoch_ms();

}  // namespace local_store
