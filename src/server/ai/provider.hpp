#pragma once
// The client of the OpenAI-compatible provider: streamed chat completions with
// tool calls, audio transcriptions and speech. Every reply goes through the project's
// JSON reader and the HTTP layer's size limits. Calls block, so they run off the
// request threads; at most `max_concurrent_upstream` run at once, the others
// wait their turn.
//
// Failures are sentences for a person that never quote the provider's body:
// a provider may echo the key it was sent, and the key never leaves the server.
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/client.hpp"
#include "server/ai/settings.hpp"
#include "json/value.hpp"

namespace server_ai {

struct ToolCall {
    std::string id;
    std::string name;
    std::string arguments;  // JSON text as the model wrote it
};

struct Usage {
    std::int64_t prompt_tokens = 0;
    std::int64_t completion_tokens = 0;
};

struct Completion {
    std::string text;
    std::vector<ToolCall> tool_calls;
    std::string finish_reason;
    Usage usage;
};

enum class FailureKind { refused_key, rate_limit, unreachable, provider_error, stopped };

struct Failure {
    FailureKind kind = FailureKind::provider_error;
    std::string message;
};

inline constexpr std::string_view refused_key_text = "The AI provider refused the server's key.";
inline constexpr std::string_view rate_limit_text = "The AI provider is busy right now. Try again in a moment.";
inline constexpr std::string_view unreachable_text = "The AI provider cannot be reached right now.";

struct CompletionRequest {
    std::string model;  // the provider's name for it; empty: the provider's own choice
    json::Value messages = json::Value::array();
    json::Value tools;  // an array of function tools, or null for none
};

// Each piece of answer text as it arrives.
using TextSink = std::function<void(std::string_view text)>;
// Asked while a call runs; true ends it with FailureKind::stopped.
using Cancelled = std::function<bool()>;

class Provider {
public:
    static std::expected<std::unique_ptr<Provider>, std::string> build(const AiSettings& settings);

    std::expected<Completion, Failure> complete(const CompletionRequest& request, const TextSink& on_text,
                                                const Cancelled& cancelled);

    // The text of a recording in `format` ("webm", "ogg", "m4a"); `language`
    // "auto" lets the service tell.
    std::expected<std::string, Failure> transcribe(std::string_view audio, std::string_view format,
                                                   std::string_view language, const Cancelled& cancelled = {});

    // `text` spoken by `voice` at `speed`, as 16-bit little-endian mono PCM at 24 kHz.
    std::expected<std::string, Failure> speak(std::string_view text, std::string_view voice, double speed,
                                              const Cancelled& cancelled);

private:
    Provider(const AiSettings& settings, std::shared_ptr<http::Client> client);

    // Waits for one of the upstream slots; false when cancelled first.
    bool take_slot(const Cancelled& cancelled);
    void give_slot();
    std::vector<http::Header> headers(std::string content_type) const;
    // One exchange in a slot, its reply when the provider took the request.
    std::expected<http::Response, Failure> send(http::Request request, const Cancelled& cancelled);

    std::string base_url_;
    std::string api_key_;
    std::string transcription_base_url_;
    std::string transcription_model_;
    std::string speech_base_url_;
    std::string speech_model_;
    std::shared_ptr<http::Client> client_;
    std::mutex mutex_;
    std::condition_variable slot_freed_;
    unsigned free_slots_;
};

}  // namespace server_ai
