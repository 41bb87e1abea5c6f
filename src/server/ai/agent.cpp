/*
 * Drives a chat turn between the model and its tools. `run` builds the opening messages, then goes
 * through up to eight rounds: it sends the whole conversation to the provider, forwards the text
 * as it arrives, carries out the tool calls and appends their outputs for the next round. The
 * stream control joins the two sides: events go out through it, while stops and desktop results
 * come in through it. The object itself holds references and no state of a turn.
 */
#include "server/ai/agent.hpp"

#include <algorithm>
#include <ranges>

#include "clock/now_millis.hpp"
#include "server/ai/attached_files.hpp"
#include "server/ai/conversation.hpp"
#include "text/utf8.hpp"
#include "json/write.hpp"

#include <fmt/format.h>

namespace server_ai {
namespace {

// Enough for a task that reads, changes and reads back, not for a model that loops.
constexpr int max_rounds = 8;
// A command that waits for the user's approval is deferred at once, so this is
// only for a program that went away without answering.
constexpr std::chrono::minutes tool_result_wait{10};
// What of an attached document one question sends the provider.
constexpr std::size_t max_document_bytes = 128u << 10;

// Takes the general event type, so a caller can pass a specific event and have it converted on the
// call.
std::string event_text(records::BackendStreamEvent event) { return json::write_text(event); }

std::string error_event(const std::string& id, records::ChatErrorKind kind, std::string_view message)
{
    return event_text(records::ChatErrorEvent{id, kind, std::string(message)});
}

// The model always gets some text: no output with exit code 2 becomes "(no output)", a line break
// and "(exit code 2)". An exit code of 0 or none adds nothing.
std::string tool_output_of(const ToolResult& result)
{
    std::string output = result.output.value_or("");
    if (output.empty())
        output = "(no output)";
    if (result.exitCode && *result.exitCode != 0)
        output += fmt::format("\n(exit code {})", *result.exitCode);
    return output;
}

}  // namespace

records::ChatErrorKind chat_error_kind(FailureKind kind)
{
    switch (kind) {
    case FailureKind::rate_limit:
        return records::ChatErrorKind::rate_limit;
    case FailureKind::unreachable:
        return records::ChatErrorKind::network;
    default:
        // Not invalid_key: the program answers that with advice about its own
        // service's key, which is not what the user of this server can change.
        return records::ChatErrorKind::other;
    }
}

Agent::Agent(Provider& provider, const AiSettings& settings, WorkspaceTools& tools, AiStore& store,
             server_attachments::Attachments& attachments)
    : provider_(provider)
    , settings_(settings)
    , tools_(tools)
    , store_(store)
    , attachments_(attachments)
{
}

AttachedContents Agent::attached_contents(const std::string& user_id, const records::ChatStreamRequest& request,
                                          bool vision)
{
    AttachedContents contents;
    // Searches from the back, so files attached to earlier questions are not sent again.
    const auto latest = std::ranges::find_if(request.history | std::views::reverse,
                                             [](const records::ChatTurn& turn) { return turn.role == "user"; });
    if (latest == (request.history | std::views::reverse).end())
        return contents;
    std::size_t pictures = 0;
    for (const records::TurnAttachment& attachment : latest->attachments) {
        // Text wins over a picture. A failed lookup or an absent text falls through to the picture
        // attempt, and a file that gives neither is left out without an error.
        if (auto text = attachments_.extracted_text(user_id, attachment.id); text && *text) {
            // The limit of 131072 bytes holds per document, so several documents together may
            // exceed it.
            contents[attachment.id].text = std::string(text::utf8_prefix(**text, max_document_bytes));
            continue;
        }
        if (!vision || pictures == max_pictures)
            continue;
        if (auto picture = picture_data_url(attachments_, user_id, attachment.id)) {
            contents[attachment.id].image_url = std::move(*picture);
            // Counted after a successful load, so a picture that cannot be read takes no place
            // from a later one.
            ++pictures;
        }
    }
    return contents;
}

std::expected<json::Value, std::string> Agent::opening(const StreamControl& control,
                                                       const records::ChatStreamRequest& request)
{
    const std::string& id = control.id();
    const std::string& user = control.user_id();
    // A budget of 0 or less means no limit, and the store is then not asked.
    if (settings_.monthly_token_budget > 0) {
        auto spent = store_.tokens_this_month(user, clock_time::now_millis());
        if (!spent)
            return std::unexpected(error_event(id, records::ChatErrorKind::other, "The assistant could not start."));
        // Checked once, before the first round: with a budget of 1000, a turn may start at 999 and
        // is refused at 1000.
        if (*spent >= settings_.monthly_token_budget)
            return std::unexpected(error_event(id, records::ChatErrorKind::rate_limit, budget_used_text));
    }
    auto memory = store_.read(user, Document::memory);
    auto profile = store_.read(user, Document::profile);
    if (!memory || !profile)
        return std::unexpected(error_event(id, records::ChatErrorKind::other, "The assistant could not start."));
    const ModelSetting* model = settings_.model_for(request.model);
    // A model the settings do not know counts as one without vision, so it gets no pictures.
    return conversation_messages(request, Remembered{*memory, *profile},
                                 attached_contents(user, request, model && model->vision));
}

// Runs one call by the kind of tool. An empty return means the turn was stopped; `deferred` set to
// true tells `run` to end the turn and leave the returned text unused.
std::optional<std::string> Agent::carry_out(StreamControl& control, const ToolCall& call, bool& deferred)
{
    if (call.name == "shell_propose") {
        // The proposal waits on screen for the user; nothing comes back in this turn.
        deferred = true;
        return std::string();
    }
    if (is_desktop_tool(call.name)) {
        auto result = control.await_result(tool_result_wait);
        // No result can mean a stop or that the wait ran out. `stopped()` tells them apart: the
        // first ends the turn, the second goes to the model as text so that it can go on.
        if (!result && control.stopped())
            return std::nullopt;
        if (!result)
            return "No result came back from the user's computer. Do not treat it as done.";
        deferred = result->kind == "deferred";
        return tool_output_of(*result);
    }
    ToolOutcome outcome = tools_.run(control.user_id(), call);
    // Tells the program which tasks the tool reported, ahead of the next round's text.
    if (!outcome.tasks.empty())
        control.emit(event_text(records::ChatIdsEvent{control.id(), outcome.tasks}));
    if (!outcome.notes.empty())
        control.emit(event_text(records::ChatNoteIdsEvent{control.id(), outcome.notes}));
    return outcome.output;
}

// Each return below comes after one `finish`, which carries the turn's last event; keep that when
// adding a way out.
void Agent::run(StreamControl& control, const records::ChatStreamRequest& request)
{
    const std::string& id = control.id();
    auto messages = opening(control, request);
    if (!messages) {
        control.finish(messages.error());
        return;
    }
    const ModelSetting* model = settings_.model_for(request.model);
    CompletionRequest completion_request;
    // An unknown model is sent with an empty name and with tools; a known one gets tools only when
    // its setting allows them.
    completion_request.model = model ? model->upstream_name() : "";
    if (!model || model->tools)
        completion_request.tools = tool_definitions();
    const Cancelled cancelled = [&control] { return control.stopped(); };
    for (int round = 0; round < max_rounds; ++round) {
        completion_request.messages = *messages;
        // Starts anew each round, so a commit is sent only when this round's completion produced
        // text.
        bool streamed = false;
        auto completion = provider_.complete(
            completion_request,
            [&](std::string_view text) {
                streamed = true;
                control.emit(event_text(records::ChatDeltaEvent{id, std::string(text)}));
            },
            cancelled);
        if (!completion) {
            // A stop reaches the provider through `cancelled` and comes back as a failure, but the
            // user sees it as canceled, not as an error.
            control.finish(completion.error().kind == FailureKind::stopped
                               ? event_text(records::ChatCanceledEvent{id})
                               : error_event(id, chat_error_kind(completion.error().kind), completion.error().message));
            return;
        }
        const Usage& usage = completion->usage;
        // Spent tokens are booked round by round, so a turn that ends early has still paid for its
        // finished rounds. A failure to book them does not end the turn.
        if (usage.prompt_tokens > 0 || usage.completion_tokens > 0)
            (void)store_.add_tokens(control.user_id(), clock_time::now_millis(), usage.prompt_tokens,
                                    usage.completion_tokens);
        if (completion->tool_calls.empty()) {
            control.finish(event_text(records::ChatDoneEvent{id}));
            return;
        }
        if (streamed)
            control.emit(event_text(records::ChatCommitEvent{id}));
        json::Value calls = json::Value::array();
        for (const ToolCall& call : completion->tool_calls)
            calls.push_back({{"id", call.id},
                             {"type", "function"},
                             {"function", {{"name", call.name}, {"arguments", call.arguments}}}});
        // The assistant's message with its calls has to precede the tool messages, which refer to
        // those calls by `tool_call_id`.
        messages->push_back({{"role", "assistant"}, {"content", completion->text}, {"tool_calls", std::move(calls)}});
        for (const ToolCall& call : completion->tool_calls) {
            control.emit(event_text(records::ChatStepEvent{id, step_caption(call.name), call.name, call.arguments}));
            bool deferred = false;
            auto output = carry_out(control, call, deferred);
            if (!output) {
                control.finish(event_text(records::ChatCanceledEvent{id}));
                return;
            }
            // Ends the turn at the first deferred call; further calls of the same completion are
            // not carried out.
            if (deferred) {
                // The user answers later; the program carries the result into the next turn.
                control.finish(event_text(records::ChatDoneEvent{id}));
                return;
            }
            messages->push_back({{"role", "tool"}, {"tool_call_id", call.id}, {"content", *output}});
        }
        // Workspace tools are not given the stream control, so a stop made while they ran is
        // noticed here, before the provider is asked again.
        if (control.stopped()) {
            control.finish(event_text(records::ChatCanceledEvent{id}));
            return;
        }
    }
    // Reached when the eighth round still asked for tools. Their outputs are not sent to the
    // model; the turn ends as done, with this text as its close.
    control.emit(event_text(
        records::ChatDeltaEvent{id, "\n\nI stopped here: this took more steps than I may take in one answer."}));
    control.finish(event_text(records::ChatDoneEvent{id}));
}

}  // namespace server_ai
