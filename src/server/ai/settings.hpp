#pragma once
// The assistant's settings: the OpenAI-compatible provider the administrator
// points the server at, its models, the transcription service and the monthly
// budgets. They come from the "ai" section of the settings file, then from the
// environment (ZINTRA_AI_...), which wins. The provider's key is read only from
// there (a key file, or ZINTRA_AI_API_KEY) and never written anywhere: not to the
// log, not into an answer, not into an error text.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/form.hpp"

namespace server_ai {

struct ModelSetting {
    std::string id;  // as the client shows and sends it, "provider/name"
    std::optional<std::string> upstream;  // as the provider knows it; none: the id
    std::optional<std::string> name;
    std::optional<std::int64_t> contextLength;
    bool tools = true;  // whether the model is offered the tools
    bool vision = false;  // whether the model is shown attached pictures

    const std::string& upstream_name() const { return upstream ? *upstream : id; }

    static constexpr auto json_form = json::record<ModelSetting>(
        "ModelSetting", json::required("id", &ModelSetting::id), json::optional("upstream", &ModelSetting::upstream),
        json::optional("name", &ModelSetting::name), json::optional("contextLength", &ModelSetting::contextLength),
        json::defaulted("tools", &ModelSetting::tools), json::defaulted("vision", &ModelSetting::vision));
};

struct TranscriptionSetting {
    std::optional<std::string> baseUrl;
    std::string model = "whisper-1";

    static constexpr auto json_form = json::record<TranscriptionSetting>(
        "TranscriptionSetting", json::optional("baseUrl", &TranscriptionSetting::baseUrl),
        json::defaulted("model", &TranscriptionSetting::model));
};

// The text-to-speech service (its /audio/speech) a cascaded voice conversation speaks through.
struct SpeechSetting {
    std::optional<std::string> baseUrl;
    std::optional<std::string> model;
    std::optional<std::string> voice;

    static constexpr auto json_form = json::record<SpeechSetting>(
        "SpeechSetting", json::optional("baseUrl", &SpeechSetting::baseUrl).null_when_absent(),
        json::optional("model", &SpeechSetting::model).null_when_absent(),
        json::optional("voice", &SpeechSetting::voice).null_when_absent());
};

// A provider's realtime socket, which hears and speaks by itself.
struct RealtimeSetting {
    std::optional<std::string> baseUrl;
    std::optional<std::string> model;

    static constexpr auto json_form = json::record<RealtimeSetting>(
        "RealtimeSetting", json::optional("baseUrl", &RealtimeSetting::baseUrl).null_when_absent(),
        json::optional("model", &RealtimeSetting::model).null_when_absent());
};

// The "ai" section of the settings file, every key optional.
struct AiSection {
    std::optional<std::string> baseUrl;
    std::optional<std::string> apiKeyFile;
    std::vector<ModelSetting> models;
    std::optional<std::string> defaultModel;
    std::optional<std::int64_t> maxConcurrentUpstream;
    std::optional<TranscriptionSetting> transcription;
    std::optional<SpeechSetting> speech;
    std::optional<RealtimeSetting> realtime;
    std::optional<std::int64_t> monthlyTokenBudget;
    std::optional<std::int64_t> monthlyVoiceSeconds;
    std::optional<std::int64_t> oneShotsPerMinute;
    std::optional<std::int64_t> keepAliveMs;

    static constexpr auto json_form =
        json::record<AiSection>("AiSection", json::optional("baseUrl", &AiSection::baseUrl).null_when_absent(),
                                json::optional("apiKeyFile", &AiSection::apiKeyFile).null_when_absent(),
                                json::defaulted("models", &AiSection::models),
                                json::optional("defaultModel", &AiSection::defaultModel).null_when_absent(),
                                json::optional("maxConcurrentUpstream", &AiSection::maxConcurrentUpstream),
                                json::optional("transcription", &AiSection::transcription).null_when_absent(),
                                json::optional("speech", &AiSection::speech).null_when_absent(),
                                json::optional("realtime", &AiSection::realtime).null_when_absent(),
                                json::optional("monthlyTokenBudget", &AiSection::monthlyTokenBudget),
                                json::optional("monthlyVoiceSeconds", &AiSection::monthlyVoiceSeconds),
                                json::optional("oneShotsPerMinute", &AiSection::oneShotsPerMinute),
                                json::optional("keepAliveMs", &AiSection::keepAliveMs));
};

struct AiSettings {
    std::string base_url;  // ends without "/"; empty: no provider, every AI surface says so
    std::string api_key;  // empty: none sent
    std::vector<ModelSetting> models;
    std::string default_model;  // an id of `models`
    unsigned max_concurrent_upstream = 2;
    std::string transcription_base_url;  // empty: dictation is not set up
    std::string transcription_model = "whisper-1";
    std::string speech_base_url;  // empty: no cascaded voice
    std::string speech_model;  // empty: the service's own choice
    std::string speech_voice;  // empty: "alloy"
    std::string realtime_base_url;  // http(s) or ws(s); empty: no realtime voice
    std::string realtime_model;
    std::int64_t monthly_token_budget = 0;  // per user; 0: unlimited
    std::int64_t monthly_voice_seconds = 0;  // per user; 0: unlimited
    // The longest one voice conversation may last.
    std::chrono::milliseconds voice_session_limit = std::chrono::minutes(30);
    // Per user, the day briefings, task energies, flashcard drafts, profile revisions
    // and transcriptions together; 0: unlimited.
    std::int64_t one_shots_per_minute = 30;
    // The comment a chat stream sends while it waits for a tool result or a slow model,
    // so that proxies and the program's read time-out keep it open.
    std::chrono::milliseconds keep_alive{15000};

    bool configured() const { return !base_url.empty(); }
    // How a voice conversation is served: the provider's realtime socket; else, with a
    // chat provider, transcription and speech, a cascade of the three; else not at all.
    enum class Voice { none, realtime, cascade };
    Voice voice() const;
    // The model a request names when it is one of ours, else the default.
    const ModelSetting* model_for(const std::optional<std::string>& requested) const;
};

// Reads a variable of the environment; none when unset.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;
Environment process_environment();

// The section (none: no section), then ZINTRA_AI_BASE_URL, ZINTRA_AI_API_KEY,
// ZINTRA_AI_API_KEY_FILE, ZINTRA_AI_MODEL (the default model, added to the list
// when missing), ZINTRA_AI_TRANSCRIPTION_BASE_URL, ZINTRA_AI_SPEECH_BASE_URL,
// ZINTRA_AI_SPEECH_MODEL, ZINTRA_AI_SPEECH_VOICE, ZINTRA_AI_REALTIME_BASE_URL,
// ZINTRA_AI_REALTIME_MODEL, ZINTRA_AI_MONTHLY_TOKEN_BUDGET, ZINTRA_AI_MONTHLY_VOICE_SECONDS,
// ZINTRA_AI_ONE_SHOTS_PER_MINUTE and ZINTRA_AI_KEEP_ALIVE_MS.
// Fails with a sentence that names the setting, never the key.
std::expected<AiSettings, std::string> read_ai_settings(const std::optional<AiSection>& section,
                                                        const Environment& environment);

}  // namespace server_ai
