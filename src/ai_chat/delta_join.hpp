#pragma once
// A reply that arrives faster than the page can draw it comes in pieces holding many
// small deltas. Each event costs the page the same whatever it carries, so the deltas
// that arrived together are handed on as one.
#include <vector>

#include "records/chat_stream.hpp"

namespace ai_chat {

// Joins each run of consecutive deltas of one stream into its first delta, in order;
// every other event stays as it is and where it is.
void join_adjacent_deltas(std::vector<records::BackendStreamEvent>& events);

}  // namespace ai_chat
