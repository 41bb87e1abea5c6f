#pragma once
// A voice conversation served by three services in turn. The microphone's audio
// is cut into utterances where the user pauses; each is transcribed, answered by
// the chat agent with the workspace tools, and the answer spoken back as one
// audio item in frames of 150 ms, sent about as fast as they play. The user
// speaking while an answer plays interrupts it: the client is told
// (`speechStarted`), the rest of the item is not sent, and once the client says
// how much it played, the answer the conversation remembers is cut to what the
// user heard.
//
// The blocking work runs on a thread of its own; the socket's side only hands it
// utterances and reports, so a slow provider never holds up the reading.
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "server/ai/agent.hpp"
#include "server/ai/provider.hpp"
#include "server/ai/workers.hpp"
#include "server/voice/speech_detector.hpp"

namespace server_voice {

// What the client asked for in the socket's address.
struct VoiceOptions {
    std::string voice;  // as the speech service names it
    double speed = 1.0;
    std::string language;  // an ISO 639-1 code for the transcription; empty: the service tells
    std::string locale;  // the client's language hint, for the agent
    std::string time_zone;  // an IANA name, or empty
};

// The frames for the client, from any thread: `send` queues one, `end` queues the
// last and closes the socket after it.
struct VoiceClient {
    std::function<void(std::string frame)> send;
    std::function<void(std::string frame)> end;
};

struct CascadeServices {
    server_ai::Provider& provider;
    server_ai::Agent& agent;
    server_ai::Workers& workers;
};

class Cascade {
public:
    // `ending` ends the conversation's work from outside too (the server's shut-down).
    Cascade(CascadeServices services, std::string user_id, VoiceOptions options, VoiceClient client,
            std::stop_source ending);
    // Stops the turn under way; its thread ends on its own.
    ~Cascade();
    Cascade(const Cascade&) = delete;
    Cascade& operator=(const Cascade&) = delete;

    // The persona the assistant speaks as, from the client's config frame.
    void configure(std::string persona);
    // A piece of the microphone's PCM.
    void hear(std::string_view pcm);
    // The client stopped playing `item_id` after `played_ms` of it.
    void played(const std::string& item_id, std::uint64_t played_ms);

    struct State;

private:
    std::shared_ptr<State> state_;
    SpeechDetector detector_;
};

}  // namespace server_voice
