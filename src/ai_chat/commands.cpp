/*
 * Holds the commands that open and stop a streamed chat turn. Starting builds the request and
 * begins a backend session first, then hands a reader closure to ChatStreams and answers with the
 * new id. Stopping looks that id up in BackendStreamIds, which the reader fills from the stream's
 * first event, and posts the stop under the session found there.
 */
#include "ai_chat/commands.hpp"

#include "ai_chat/chat_streams.hpp"
#include "ai_chat/stream_reader.hpp"
#include "backend_workspace/sender.hpp"
#include "local_store/random.hpp"
#include "result/try.hpp"
#include "json/write.hpp"

namespace ai_chat {
namespace {

using backend_workspace::BackendStreamIds;
using command::State;

command::CommandResult
chat_stream(const command::AppHandle& app, State<ChatStreams> streams, State<backend_auth::Backend> backend,
            State<BackendStreamIds> stream_ids, std::string dynamic_context, std::optional<std::string> focus_context,
            std::vector<records::ChatTurn> history, std::optional<std::vector<records::TaskIdRef>> recent_task_ids,
            std::optional<std::vector<records::NoteIdRef>> recent_note_ids, std::optional<bool> agent_terminal_armed,
            std::optional<std::string> model, std::optional<std::string> locale)
{
    auto request = build_chat_stream_request({std::move(dynamic_context), std::move(focus_context), std::move(history),
                                              std::move(recent_task_ids), std::move(recent_note_ids),
                                              agent_terminal_armed, std::move(model), std::move(locale)});
    // Begun here and not in the reader, so the stream belongs to the user the command ran for, and
    // a failure reaches the caller before there is an id.
    auto session = TRY(backend_auth::Session::begin(*backend));
    auto chat_stream_id = local_store::new_operation_id();
    platform::EventSink* events = app.events;
    // The session, id and request are captured by value because the command returns without
    // waiting for the reader. `events` is a bare pointer, so the sink must outlive the reader.
    auto reader = [streams = streams.object, backend = backend.object, stream_ids = stream_ids.object, events,
                   session = std::move(session), chat_stream_id, request = std::move(request)] {
        StreamEnvironment environment{session, *stream_ids, [&](std::string event_json) {
                                          return streams->deliver(*events, std::move(event_json));
                                      }};
        run_chat_stream(environment, chat_stream_id, request);
    };
    if (!streams->start(std::move(reader)))
        return std::unexpected("the program is shutting down");
    return chat_stream_id;
}

// The stop goes out with the stream's own session.
command::CommandResult chat_stop(State<BackendStreamIds> stream_ids, std::string stream_id)
{
    // An id without an entry (no event read yet, or the stream is over) is answered with null, not
    // with an error.
    auto stream = stream_ids->take(stream_id);
    if (!stream)
        return nullptr;
    auto sent = backend_workspace::backend_send_no_content(stream->session, http::Method::Post, "/v1/ai/chat/stop",
                                                           json::write_text(ChatStopRequest{stream->backend_id}));
    if (!sent)
        return std::unexpected(sent.error());
    return nullptr;
}

}  // namespace

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    // The strings name the parameters that come from the page, in signature order; the app handle
    // and the State parameters get none.
    return {
        command::entry("chat_stream", Execution::async, &chat_stream, "dynamicContext", "focusContext", "history",
                       "recentTaskIds", "recentNoteIds", "agentTerminalArmed", "model", "locale"),
        command::entry("chat_stop", Execution::async, &chat_stop, "streamId"),
    };
}

}  // namespace ai_chat
