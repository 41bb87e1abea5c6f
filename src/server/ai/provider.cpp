/*
 * Runs blocking exchanges with an AI provider over HTTP: streamed chat completions, transcriptions
 * and speech. An exchange takes one of a limited number of slots, makes its HTTP call, gives the
 * slot back and then turns the outcome into a result or a Failure. Chat streams pass through
 * CompletionReader, which decodes frames into the JSON records, hands text to the caller's sink as
 * it arrives and holds tool calls back until the end. Transcription and speech share one send path
 * and read the whole body afterwards. Cancellation is asked about while waiting for a slot, during
 * the exchange and again after it, where it wins over other outcomes.
 */
#include "server/ai/provider.hpp"

#include <chrono>
#include <map>

#include "event_stream/frame_cutter.hpp"
#include "random_id/uuid.hpp"
#include "records/dictation.hpp"
#include "json/form.hpp"
#include "json/read.hpp"

#include <fmt/format.h>

namespace server_ai {
namespace {

// The pieces of a streamed completion's chunk that matter here; every other key is passed over.
struct FunctionDelta {
    std::optional<std::string> name;
    std::optional<std::string> arguments;

    static constexpr auto json_form =
        json::record<FunctionDelta>("FunctionDelta", json::optional("name", &FunctionDelta::name),
                                    json::optional("arguments", &FunctionDelta::arguments));
};

// One fragment of a tool call. All fields are optional because a call is spread over several
// chunks: a later fragment may hold just the index and more argument text.
struct ToolCallDelta {
    std::optional<std::int64_t> index;
    std::optional<std::string> id;
    std::optional<FunctionDelta> function;

    static constexpr auto json_form = json::record<ToolCallDelta>(
        "ToolCallDelta", json::optional("index", &ToolCallDelta::index), json::optional("id", &ToolCallDelta::id),
        json::optional("function", &ToolCallDelta::function));
};

struct MessageDelta {
    std::optional<std::string> content;
    std::optional<std::vector<ToolCallDelta>> tool_calls;

    static constexpr auto json_form =
        json::record<MessageDelta>("MessageDelta", json::optional("content", &MessageDelta::content),
                                   json::optional("tool_calls", &MessageDelta::tool_calls));
};

struct ChoiceDelta {
    std::optional<MessageDelta> delta;
    std::optional<std::string> finish_reason;

    static constexpr auto json_form =
        json::record<ChoiceDelta>("ChoiceDelta", json::optional("delta", &ChoiceDelta::delta),
                                  json::optional("finish_reason", &ChoiceDelta::finish_reason));
};

// A count the provider leaves out reads as 0 rather than making the chunk unreadable.
struct UsageRecord {
    std::int64_t prompt_tokens = 0;
    std::int64_t completion_tokens = 0;

    static constexpr auto json_form =
        json::record<UsageRecord>("UsageRecord", json::defaulted("prompt_tokens", &UsageRecord::prompt_tokens),
                                  json::defaulted("completion_tokens", &UsageRecord::completion_tokens));
};

struct CompletionChunk {
    // Absent and empty mean the same to read_chunk, so a chunk that brings only usage is valid.
    std::optional<std::vector<ChoiceDelta>> choices;
    std::optional<UsageRecord> usage;

    static constexpr auto json_form =
        json::record<CompletionChunk>("CompletionChunk", json::optional("choices", &CompletionChunk::choices),
                                      json::optional("usage", &CompletionChunk::usage));
};

// Caps the client's body size and the reader's own count alike, at 16,777,216 bytes. The reader
// counts raw stream bytes, so framing and JSON use up the allowance along with the answer text.
constexpr std::size_t max_reply_bytes = 16 * 1024 * 1024;
// Counts distinct indexes in one reply. A seventeenth makes the whole reply unreadable instead of
// being dropped.
constexpr std::size_t max_tool_calls = 16;

Failure failure(FailureKind kind, std::string_view message) { return Failure{kind, std::string(message)}; }

// Meant for statuses outside 200 to 299, which both callers check first. For instance 403 gives
// refused_key, 429 gives rate_limit, and 500 gives a provider_error that names the number.
Failure status_failure(unsigned status)
{
    if (status == 401 || status == 403)
        return failure(FailureKind::refused_key, refused_key_text);
    if (status == 429)
        return failure(FailureKind::rate_limit, rate_limit_text);
    return failure(FailureKind::provider_error, fmt::format("The AI provider answered with status {}.", status));
}

// Gathers a streamed completion from its chunks: the text, and each tool call
// from the pieces that share its index.
class CompletionReader {
public:
    CompletionReader(const TextSink& on_text)
        : on_text_(on_text)
    {
    }

    // False when the stream cannot be read on: a frame that is no chunk, or past the bounds.
    bool take(std::string_view piece)
    {
        // A piece may end in the middle of a frame. The cutter keeps the remainder until later
        // pieces complete it, so one call may read no frame or several.
        cutter_.append(piece);
        while (auto frame = cutter_.next_frame()) {
            for (std::string_view text : event_stream::frame_event_texts(*frame)) {
                // The end mark is not JSON and would fail in read_chunk, so it has to be caught
                // first.
                if (text.starts_with("[DONE]")) {
                    finished_ = true;
                    continue;
                }
                if (!read_chunk(text))
                    return false;
            }
        }
        // Added after the frames are read, so text from the piece that crosses the bound has
        // already reached the sink. A total of exactly max_reply_bytes still passes.
        received_ += piece.size();
        return !cutter_.over_limit() && received_ <= max_reply_bytes;
    }

    // Either sign of an end is enough, so a provider that sends a finish reason but no end mark
    // still counts as complete.
    bool finished() const { return finished_ || !completion_.finish_reason.empty(); }

    // Moves the gathered parts out, so call it once, after the stream has ended. The map yields
    // calls in index order, whatever order their first fragments arrived in.
    Completion take_completion()
    {
        for (auto& [index, call] : calls_) {
            // A call that never got an id is named after its index, such as "call_2" for index 2.
            if (call.id.empty())
                call.id = fmt::format("call_{}", index);
            completion_.tool_calls.push_back(std::move(call));
        }
        return std::move(completion_);
    }

private:
    bool read_chunk(std::string_view text)
    {
        auto chunk = json::read_text<CompletionChunk>(text);
        if (!chunk)
            return false;
        // Replaces earlier counts instead of adding to them: the last usage record in the stream
        // stands.
        if (chunk->usage)
            completion_.usage = {chunk->usage->prompt_tokens, chunk->usage->completion_tokens};
        for (const ChoiceDelta& choice : chunk->choices.value_or(std::vector<ChoiceDelta>{})) {
            if (choice.finish_reason)
                completion_.finish_reason = *choice.finish_reason;
            if (!choice.delta)
                continue;
            // Text goes both into the completion and to the sink, so the pieces the sink saw add
            // up to the final text. Empty content is not passed on.
            if (choice.delta->content && !choice.delta->content->empty()) {
                completion_.text += *choice.delta->content;
                on_text_(*choice.delta->content);
            }
            for (const ToolCallDelta& part : choice.delta->tool_calls.value_or(std::vector<ToolCallDelta>{})) {
                // A fragment without an index is numbered by the calls held so far: with calls 0
                // and 1 present it gets 2.
                const std::int64_t index = part.index.value_or(static_cast<std::int64_t>(calls_.size()));
                // Only a new index is held to the limit; fragments for calls already open are
                // still accepted when 16 are held.
                if (!calls_.contains(index) && calls_.size() >= max_tool_calls)
                    return false;
                ToolCall& call = calls_[index];
                // The id is replaced, while name and arguments are appended, because they may come
                // in pieces: `{"a"` followed by `:1}` becomes `{"a":1}`. The arguments are not
                // parsed here, since a single fragment need not be valid JSON.
                if (part.id)
                    call.id = *part.id;
                if (part.function && part.function->name)
                    call.name += *part.function->name;
                if (part.function && part.function->arguments)
                    call.arguments += *part.function->arguments;
            }
        }
        return true;
    }

    // A reference, not a copy: the sink must outlive the reader.
    const TextSink& on_text_;
    event_stream::FrameCutter cutter_;
    std::size_t received_ = 0;
    bool finished_ = false;
    Completion completion_;
    std::map<std::int64_t, ToolCall> calls_;
};

// One multipart/form-data body.
class Multipart {
public:
    // The receiver splits the body wherever the boundary appears, so a fresh UUID keeps audio
    // bytes from matching it by chance.
    Multipart()
        : boundary_("zintra-" + random_id::new_uuid().value_or("boundary"))
    {
    }

    void field(std::string_view name, std::string_view value)
    {
        body_ +=
            fmt::format("--{}\r\nContent-Disposition: form-data; name=\"{}\"\r\n\r\n{}\r\n", boundary_, name, value);
    }

    void file(std::string_view name, std::string_view file_name, std::string_view type, std::string_view bytes)
    {
        body_ += fmt::format("--{}\r\nContent-Disposition: form-data; name=\"{}\"; filename=\"{}\"\r\n"
                             "Content-Type: {}\r\n\r\n",
                             boundary_, name, file_name, type);
        // Appended by length, so binary data with zero bytes stays whole.
        body_.append(bytes);
        body_ += "\r\n";
    }

    std::string content_type() const { return "multipart/form-data; boundary=" + boundary_; }
    // Adds the closing boundary, marked by its trailing "--", to a copy of the body. Call it after
    // the last part has been added.
    std::string finish() { return body_ + "--" + boundary_ + "--\r\n"; }

private:
    std::string boundary_;
    std::string body_;
};

}  // namespace

std::expected<std::unique_ptr<Provider>, std::string> Provider::build(const AiSettings& settings)
{
    // Like the desktop's chat client: a streamed reply may pause long between
    // pieces while a local model thinks, so only the wait between reads is bounded.
    http::Settings client_settings = http::streaming_client_settings();
    // One client serves all three kinds of call, so the cap covers speech too: at 48,000 bytes a
    // second, 16 MiB holds a little under six minutes.
    client_settings.max_body_bytes = max_reply_bytes;
    auto client = http::Client::build(client_settings);
    if (!client)
        return std::unexpected(client.error());
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<Provider>(new Provider(settings, std::move(*client)));
}

// The slot count is raised to at least 1; with 0, take_slot could only ever end by cancellation.
Provider::Provider(const AiSettings& settings, std::shared_ptr<http::Client> client)
    : base_url_(settings.base_url)
    , api_key_(settings.api_key)
    , transcription_base_url_(settings.transcription_base_url)
    , transcription_model_(settings.transcription_model)
    , speech_base_url_(settings.speech_base_url)
    , speech_model_(settings.speech_model)
    , client_(std::move(client))
    , free_slots_(std::max(1u, settings.max_concurrent_upstream))
{
}

bool Provider::take_slot(const Cancelled& cancelled)
{
    std::unique_lock lock(mutex_);
    while (free_slots_ == 0) {
        // Asked only while no slot is free, and with mutex_ held, so the callback must not call
        // back into this provider.
        if (cancelled && cancelled())
            return false;
        // Cancelling does not signal the condition variable, so the wait ends every 50 ms to ask
        // again. The loop also absorbs spurious wake-ups.
        slot_freed_.wait_for(lock, std::chrono::milliseconds(50));
    }
    --free_slots_;
    return true;
}

void Provider::give_slot()
{
    {
        // The lock is released before notifying, so the woken thread does not run straight into a
        // held mutex. One freed slot serves one waiter, hence notify_one.
        std::lock_guard lock(mutex_);
        ++free_slots_;
    }
    slot_freed_.notify_one();
}

std::vector<http::Header> Provider::headers(std::string content_type) const
{
    std::vector<http::Header> headers{{"Content-Type", std::move(content_type)}};
    // Without a key the header is left out altogether, which suits servers that need none. The
    // same key is used for the chat, transcription and speech addresses.
    if (!api_key_.empty())
        headers.push_back({"Authorization", "Bearer " + api_key_});
    return headers;
}

std::expected<Completion, Failure> Provider::complete(const CompletionRequest& request, const TextSink& on_text,
                                                      const Cancelled& cancelled)
{
    json::Value body = {{"messages", request.messages}, {"stream", true}};
    if (!request.model.empty())
        body["model"] = request.model;
    if (request.tools.is_array() && !request.tools.empty())
        body["tools"] = request.tools;
    // Asks for token counts in the stream, which read_chunk stores in the completion's usage.
    body["stream_options"] = {{"include_usage", true}};

    // Taken after the body is built, so a slot is held just for the exchange. Each later path must
    // pass give_slot exactly once.
    if (!take_slot(cancelled))
        return std::unexpected(failure(FailureKind::stopped, "stopped"));
    CompletionReader reader(on_text);
    unsigned status = 0;
    bool unreadable = false;
    http::Request exchange{http::Method::Post, base_url_ + "/chat/completions", headers("application/json"),
                           body.dump()};
    exchange.cancelled = cancelled;
    auto response = client_->stream(
        exchange,
        [&](unsigned answered, const std::vector<http::Header>&) {
            status = answered;
            return status >= 200 && status <= 299;
        },
        [&](std::string_view piece) {
            // Remembered separately because a stream stopped here would otherwise look the same as
            // one the provider broke off.
            unreadable = !reader.take(piece);
            return !unreadable && !(cancelled && cancelled());
        });
    give_slot();
    // The order of these checks matters. A cancelled exchange can also look unreachable or cut
    // short, so cancellation is asked first; an unreadable stream usually lacks its end as well,
    // so it is reported before "broke off".
    if (cancelled && cancelled())
        return std::unexpected(failure(FailureKind::stopped, "stopped"));
    if (!response)
        return std::unexpected(failure(FailureKind::unreachable, unreachable_text));
    if (status < 200 || status > 299)
        return std::unexpected(status_failure(status));
    if (unreadable)
        return std::unexpected(failure(FailureKind::provider_error, "The AI provider's reply could not be read."));
    // A 2xx status alone does not prove a whole reply: the connection may close before an end mark
    // or finish reason came.
    if (response->body_error || !reader.finished())
        return std::unexpected(failure(FailureKind::provider_error, "The AI provider's reply broke off."));
    return reader.take_completion();
}

// The whole-body counterpart of complete, with the same slot handling and order of checks. The
// request is taken by value because the cancel hook is set on it.
std::expected<http::Response, Failure> Provider::send(http::Request request, const Cancelled& cancelled)
{
    if (!take_slot(cancelled))
        return std::unexpected(failure(FailureKind::stopped, "stopped"));
    request.cancelled = cancelled;
    auto response = client_->send(request);
    give_slot();
    if (cancelled && cancelled())
        return std::unexpected(failure(FailureKind::stopped, "stopped"));
    if (!response)
        return std::unexpected(failure(FailureKind::unreachable, unreachable_text));
    if (response->status < 200 || response->status > 299)
        return std::unexpected(status_failure(response->status));
    return std::move(*response);
}

std::expected<std::string, Failure> Provider::transcribe(std::string_view audio, std::string_view format,
                                                         std::string_view language, const Cancelled& cancelled)
{
    Multipart form;
    // The format supplies both the file extension and the media type: "webm" gives dictation.webm
    // and audio/webm.
    form.file("file", fmt::format("dictation.{}", format), fmt::format("audio/{}", format), audio);
    form.field("model", transcription_model_);
    if (language != "auto" && !language.empty())
        form.field("language", language);
    form.field("response_format", "json");
    // Header and body must come from the same form, since the header names the boundary that the
    // body is split by.
    auto response = send(http::Request{http::Method::Post, transcription_base_url_ + "/audio/transcriptions",
                                       headers(form.content_type()), form.finish()},
                         cancelled);
    if (!response)
        return std::unexpected(response.error());
    auto reply = json::read_text<records::TranscriptionResponse>(response->body);
    if (!reply)
        return std::unexpected(
            failure(FailureKind::provider_error, "The transcription service's reply could not be read."));
    return reply->text;
}

std::expected<std::string, Failure> Provider::speak(std::string_view text, std::string_view voice, double speed,
                                                    const Cancelled& cancelled)
{
    json::Value body = {{"input", text}, {"voice", voice}, {"response_format", "pcm"}, {"speed", speed}};
    if (!speech_model_.empty())
        body["model"] = speech_model_;
    auto response = send(
        http::Request{http::Method::Post, speech_base_url_ + "/audio/speech", headers("application/json"), body.dump()},
        cancelled);
    if (!response)
        return std::unexpected(response.error());
    // A 16-bit sample takes two bytes, so an odd length such as 48,001 cannot be whole samples. An
    // empty body passes as no audio.
    if (response->body.size() % 2 != 0)
        return std::unexpected(failure(FailureKind::provider_error, "The speech service's reply is not 16-bit audio."));
    return std::move(response->body);
}

}  // namespace server_ai
