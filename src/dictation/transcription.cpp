/*
 * Turns a finished recording into text through the backend and maps failures to short messages for
 * display. PCM16 audio is first repacked as Ogg Opus, and the result's audio and format are in the
 * form the request takes. Failures travel as plain strings, which the message function sorts by
 * searching their text.
 */
#include "dictation/transcription.hpp"

#include <clocale>
#include <cstdint>
#include <cwctype>
#include <locale.h>
#include <vector>

#include "backend_auth/base_url.hpp"
#include "backend_auth/session.hpp"
#include "backend_workspace/sender.hpp"
#include "base64/base64.hpp"
#include "dictation/delivery_method.hpp"
#include "local_store/user_store.hpp"
#include "ogg_opus/ogg_opus.hpp"
#include "result/try.hpp"
#include "text/utf8.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace dictation {

std::expected<std::string, std::string> transcribe(backend_auth::Session& session, std::string audio,
                                                   std::string format, std::string_view language)
{
    // Recordings go in the clear only to this machine.
    std::string base = TRY(backend_auth::resolve_backend_base_url(session.backend()));
    // Must come before the request is built and sent: a rejected address returns here, so no audio
    // leaves.
    TRY(backend_auth::validate_endpoint_override(base));
    TranscriptionRequest request{{std::move(audio), std::move(format)},
                                 language.empty() ? std::string("auto") : std::string(language)};
    json::Value reply = TRY(backend_workspace::backend_send_json(
        session, http::Method::Post, "/v1/ai/audio/transcriptions", json::write_text(request)));
    TranscriptionResponse response = TRY(json::read_value<TranscriptionResponse>(reply));
    return response.text;
}

std::expected<Recording, std::string> recording_for_transcription(std::string audio, std::string format)
{
    constexpr int recorded_rate = 24000;
    if (format != "pcm16")
        return Recording{std::move(audio), std::move(format)};
    // Input that isn't padded standard Base64 ends here with the displayable error, before any
    // encoding.
    auto bytes = base64::decode(audio, base64::standard_padded);
    if (!bytes)
        return std::unexpected(std::string("Couldn't read the recording."));
    // Two bytes make one sample, so an odd last byte is dropped: 5 bytes give 2 samples.
    std::vector<std::int16_t> samples(bytes->size() / 2);
    // Low byte first: 0x34 0x12 becomes 0x1234, and 0xFF 0xFF becomes -1. Without the unsigned
    // casts a low byte of 0x80 or more would sign-extend and overwrite the high byte.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>((*bytes)[2 * i]) |
                                               (static_cast<unsigned char>((*bytes)[2 * i + 1]) << 8));
    auto encoded = ogg_opus::encode_ogg_opus(samples, recorded_rate);
    if (!encoded)
        return std::unexpected(std::string("Couldn't read the recording."));
    return Recording{base64::encode(*encoded, base64::standard_padded), "ogg"};
}

std::string transcription_error_message(std::string_view failure)
{
    // Compared whole and first, so this text passes through unchanged whatever it contains.
    if (failure == local_store::user_changed_text)
        return std::string(failure);
    // Matches anywhere in the text, and wins over 429 when both appear.
    if (failure.find("401") != std::string_view::npos || failure.find("Unauthorized") != std::string_view::npos)
        return "Sign in to Zintra to use dictation.";
    if (failure.find("429") != std::string_view::npos)
        return "Too many requests \u2014 try again in a moment.";
    return "Couldn't transcribe that.";
}

bool has_alphanumeric(std::string_view text)
{
    // Created once and kept for the life of the process, so the result doesn't depend on the
    // global locale. If creation fails, only ASCII letters and digits count.
    static locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    for (std::size_t offset = 0; offset < text.size();) {
        auto point = text::decode_utf8_at(text, offset);
        // A malformed byte is stepped over singly, so valid text after it is still found.
        if (!point) {
            ++offset;
            continue;
        }
        offset += point->length;
        char32_t c = point->value;
        if ((c < 0x80 && std::isalnum(static_cast<int>(c))) ||
            (c >= 0x80 && unicode && iswalnum_l(static_cast<wint_t>(c), unicode)))
            return true;
    }
    return false;
}

}  // namespace dictation
