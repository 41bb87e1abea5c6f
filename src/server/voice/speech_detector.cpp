/*
 * Cuts incoming PCM into fixed windows and runs them through a two-state machine, quiet or
 * speaking. `hear` carries an incomplete window over in `partial_`, so the way the audio is split
 * between calls does not change the result. `take_window` judges one window by its RMS level and
 * moves audio from `recent_` to `utterance_` when speech starts, then out in the ended event.
 */
#include "server/voice/speech_detector.hpp"

#include <cmath>

#include "server/voice/pcm.hpp"

namespace server_voice {
namespace {

constexpr std::size_t window_bytes = 20 * bytes_per_ms;
constexpr std::size_t windows_to_start = 5;
constexpr std::size_t windows_to_end = 30;
constexpr std::size_t kept_before_start = 15 * window_bytes;
constexpr std::size_t longest_utterance = 30'000 * bytes_per_ms;
// About -40 dBFS: above a quiet room's hum, below a voice at arm's length.
constexpr double loud_rms = 330.0;

bool loud(std::string_view window)
{
    double sum = 0;
    const std::size_t samples = window.size() / 2;
    for (std::size_t i = 0; i < samples; ++i) {
        const double sample = sample_at(window, i);
        sum += sample * sample;
    }
    return std::sqrt(sum / static_cast<double>(samples)) >= loud_rms;
}

}  // namespace

std::vector<SpeechEvent> SpeechDetector::hear(std::string_view pcm)
{
    std::vector<SpeechEvent> events;
    if (!partial_.empty()) {
        const std::size_t wanted = window_bytes - partial_.size();
        partial_.append(pcm.substr(0, wanted));
        // `substr` shortens itself to what is there, but `remove_prefix` past the end is
        // undefined, hence the `min`.
        pcm.remove_prefix(std::min(wanted, pcm.size()));
        if (partial_.size() < window_bytes)
            return events;
        take_window(partial_, events);
        partial_.clear();
    }
    for (; pcm.size() >= window_bytes; pcm.remove_prefix(window_bytes))
        take_window(pcm.substr(0, window_bytes), events);
    partial_.assign(pcm);
    return events;
}

void SpeechDetector::take_window(std::string_view window, std::vector<SpeechEvent>& events)
{
    const bool is_loud = loud(window);
    if (!speaking_) {
        recent_.append(window);
        // The buffer already holds the loud windows that trigger the start: of its 15 windows at
        // most 10, or 200 ms, come before the five loud ones.
        if (recent_.size() > kept_before_start)
            recent_.erase(0, recent_.size() - kept_before_start);
        loud_run_ = is_loud ? loud_run_ + 1 : 0;
        if (loud_run_ < windows_to_start)
            return;
        speaking_ = true;
        quiet_run_ = 0;
        utterance_ = std::move(recent_);
        recent_.clear();
        events.push_back({SpeechEvent::Kind::started, {}});
        return;
    }
    utterance_.append(window);
    quiet_run_ = is_loud ? 0 : quiet_run_ + 1;
    if (quiet_run_ < windows_to_end && utterance_.size() < longest_utterance)
        return;
    speaking_ = false;
    // After a cut at the length limit the user may still be talking; without this reset the old
    // run would start a new utterance on one loud window instead of five.
    loud_run_ = 0;
    events.push_back({SpeechEvent::Kind::ended, std::move(utterance_)});
    utterance_.clear();
}

}  // namespace server_voice
