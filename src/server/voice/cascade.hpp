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
#include "server/voice/voice_service.hpp"

namespace server_voice {

// What the client asked for in the socket's address.
struct VoiceOptions {
    std::string voice;  // as the speech service names it
    double speed = 1.0;
    std::string language;  // an ISO 639-1 code for the transcription; empty: the service tells
    std::string locale;  // the client's language hint, for the agent
    std::string time_zone;  // an IANA name, or empty
};

// What the assistant is told of the conversation: that it is spoken, the user's
// time zone and the persona.
std::string spoken_context(const VoiceOptions& options, const std::string& persona);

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

class Cascade final : public VoiceService {
public:
    // `ending` ends the conversation's work from outside too (the server's shut-down).
    Cascade(CascadeServices services, std::string user_id, VoiceOptions options, VoiceClient client,
            std::stop_source ending);
    // Stops the turn under way; its thread ends on its own.
    ~Cascade() override;
    Cascade(const Cascade&) = delete;
    Cascade& operator=(const Cascade&) = delete;

    void configure(std::string persona) override;
    void hear(std::string_view pcm) override;
    void played(const std::string& item_id, std::uint64_t played_ms) override;

    struct State;

private:
    std::shared_ptr<State> state_;
    SpeechDetector detector_;
};

}  // namespace server_voice
