#pragma once
// Tells the user's speech from silence by its loudness, as the microphone's audio
// comes in, in windows of 20 ms: speech begins once 100 ms of windows in a row are
// louder than a quiet room, and keeps the 300 ms before that (a word's soft start);
// it ends after 600 ms without a loud window, or once it has lasted 30 s, so that
// one utterance never grows without bound. It counts audio, not time: what
// arrives late or in bursts is judged the same.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace server_voice {

struct SpeechEvent {
    enum class Kind { started, ended };
    Kind kind = Kind::started;
    std::string utterance;  // for ended: the PCM of the whole utterance
};

class SpeechDetector {
public:
    // The starts and ends the audio holds, in order.
    std::vector<SpeechEvent> hear(std::string_view pcm);

private:
    void take_window(std::string_view window, std::vector<SpeechEvent>& events);

    std::string partial_;  // the start of the next window
    std::string recent_;  // while quiet: the windows before a start
    std::string utterance_;
    bool speaking_ = false;
    std::size_t loud_run_ = 0;
    std::size_t quiet_run_ = 0;
};

}  // namespace server_voice
