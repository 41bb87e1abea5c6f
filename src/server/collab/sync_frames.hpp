#pragma once
// The y-protocols framing of a note's live-editing messages, and nothing of
// Yjs itself: a message is a varuint type (0 sync, 1 awareness); a sync message
// has a varuint sub-type (0 step 1 with a state vector, 1 step 2 and 2 update,
// each with a Yjs update) and then its payload as a varuint length and bytes;
// an awareness message is a varuint length and bytes.
#include <optional>
#include <string>
#include <string_view>

namespace server_collab {

enum class FrameKind { step_1, step_2, update, awareness };

struct Frame {
    FrameKind kind;
    std::string payload;
};

// The frame, or none for bytes that are not one whole y-protocols message.
std::optional<Frame> read_frame(std::string_view bytes);
std::string write_frame(FrameKind kind, std::string_view payload);

// A Yjs update that changes nothing (no structs, an empty delete set).
inline constexpr std::string_view empty_update{"\x00\x00", 2};
// A state vector that knows nothing, so that the answer is the whole document.
inline constexpr std::string_view empty_state_vector{"\x00", 1};

}  // namespace server_collab
