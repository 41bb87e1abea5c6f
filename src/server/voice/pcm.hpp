#pragma once
// The audio of a voice conversation: 16-bit little-endian mono PCM at 24 kHz in
// both directions, as the program records and plays it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace server_voice {

inline constexpr unsigned sample_rate = 24000;
inline constexpr std::size_t bytes_per_ms = sample_rate * 2 / 1000;

inline std::uint64_t duration_ms(std::size_t pcm_bytes) { return pcm_bytes / bytes_per_ms; }

// The sample at `index` of `pcm`.
inline std::int16_t sample_at(std::string_view pcm, std::size_t index)
{
    const auto low = static_cast<std::uint8_t>(pcm[2 * index]);
    const auto high = static_cast<std::uint8_t>(pcm[2 * index + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

// The PCM as a WAV file, the form every transcription service reads.
std::string wav_file(std::string_view pcm);

}  // namespace server_voice
