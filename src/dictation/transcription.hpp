#pragma once
// Sending a recording to the backend for its transcript, and the short texts the
// overlay shows when that fails.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "backend_auth/run_session.hpp"

namespace dictation {

inline constexpr std::size_t max_recording_bytes = 8 * 1024 * 1024;

// The transcript as the backend wrote it, or the failure's text, sent with the
// session of the user who made the recording. One token renewal after a 401;
// a second 401 signs that user out locally.
std::expected<std::string, std::string> transcribe(backend_auth::Session& session, std::string audio,
                                                   std::string format, std::string_view language);

// The dictation window records 24 kHz mono PCM16 ("pcm16", in standard Base64); the
// transcription service takes it as an Ogg Opus file ("ogg"). Other formats pass as
// they came. The error text is the one the overlay shows.
struct Recording {
    std::string audio;
    std::string format;
};
std::expected<Recording, std::string> recording_for_transcription(std::string audio, std::string format);

// "Sign in to Zintra to use dictation." for 401 or Unauthorized, "Too many requests —
// try again in a moment." for 429, the user-changed text as it is, else "Couldn't
// transcribe that.".
std::string transcription_error_message(std::string_view failure);

// At least one Unicode letter or number.
bool has_alphanumeric(std::string_view text);

}  // namespace dictation
