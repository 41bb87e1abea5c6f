#pragma once
// The relay's frames, as the client reads them.
#include <string>
#include <string_view>

#include "records/voice.hpp"
#include "json/write.hpp"

namespace server_voice {

inline std::string frame_text(records::VoiceServerFrame frame) { return json::write_text(frame); }

inline std::string error_frame(records::VoiceRelayErrorKind kind, std::string_view message)
{
    return frame_text(records::VoiceErrorFrame{kind, std::string(message)});
}

}  // namespace server_voice
