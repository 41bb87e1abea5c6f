#pragma once
// Speech recordings as Ogg Opus files (RFC 7845), the form the transcription
// service takes: mono 16-bit samples in, one complete file out.
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace ogg_opus {

// `sample_rate` is one Opus takes as it is: 8000, 12000, 16000, 24000 or 48000.
// The error text says why the encoder refused.
std::expected<std::string, std::string> encode_ogg_opus(std::span<const std::int16_t> samples, int sample_rate);

}  // namespace ogg_opus
