#pragma once
// Helpers of the one-time steps: a lock per store file and step, so that two
// first calls at once run a step once, and short digests of text.
#include "local_store/context.hpp"

#include <expected>
#include <mutex>
#include <string>
#include <string_view>

namespace notes_store {

// Held while the step named by `marker` runs for the signed-in user's store.
std::expected<std::unique_lock<std::mutex>, std::string> lock_one_time_step(const local_store::StoreContext& store,
                                                                            std::string_view marker);

// 32 hex digits of BLAKE2b over the text.
std::string text_digest(std::string_view text);

}  // namespace notes_store
