/*
 * Turns page commands into backend requests, each beginning its own session and ending at its
 * first failure, which TRY hands back as the command's error. Commands that send a request record
 * post it and parse the reply into a reply record; `relay` writes that record out again for the
 * page, while the profile revision drops it. The memory and profile lookups and deletions share
 * helpers that need only a path. The table at the end ties command names to these handlers.
 */
#include "ai_calls/commands.hpp"

#include "backend_workspace/sender.hpp"
#include "backend_workspace/services.hpp"
#include "records/chat.hpp"
#include "result/try.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace ai_calls {
namespace {

using backend_auth::Backend;
using command::State;

// POSTs the request record and reads the whole 2xx reply strictly as `Reply`.
template <class Reply, class Body>
std::expected<Reply, std::string> post_for_record(Backend& backend, std::string_view path, const Body& body)
{
    auto session = TRY(backend_auth::Session::begin(backend));
    auto response = TRY(backend_workspace::backend_send(session, http::Method::Post, path, json::write_text(body)));
    // Tested before the parse, so a body error keeps its own message instead of the general
    // decoding one below.
    if (response.body_error)
        return std::unexpected(*response.body_error);
    auto reply = json::read_text<Reply>(response.body);
    // The parser's detail is dropped: the page gets this fixed text whatever part of the reply did
    // not fit.
    if (!reply)
        return std::unexpected("error decoding response body");
    return std::move(*reply);
}

// The reply record written back for the page.
template <class Reply, class Body>
command::TextResult relay(Backend& backend, std::string_view path, const Body& body)
{
    // The page receives text written from the parsed record, not the backend's own bytes, so a
    // reply that does not parse ends here as an error.
    auto reply = TRY(post_for_record<Reply>(backend, path, body));
    return json::Text{json::write_text(reply)};
}

command::TextResult day_briefing(State<Backend> backend, records::DayBriefingRequest request)
{
    // `Reply` must be named since no argument reveals it; `Body` is deduced from the request.
    return relay<records::DayBriefingResponse>(*backend, "/v1/ai/day-briefing", request);
}

command::TextResult infer_task_energy(State<Backend> backend, records::TaskEnergyRequest request)
{
    return relay<records::TaskEnergyResponse>(*backend, "/v1/ai/tasks/energy", request);
}

command::TextResult generate_flashcards(State<Backend> backend, records::FlashcardGenerateRequest request)
{
    return relay<records::FlashcardGenerateResponse>(*backend, "/v1/ai/flashcards/generate", request);
}

command::CommandResult revise_user_profile(State<Backend> backend, std::vector<records::ChatTurn> recent_turns)
{
    // The bare list of turns is wrapped in its request record here. The parsed reply is not used,
    // but a reply that does not fit its record still fails the command; success answers null.
    TRY(post_for_record<records::UserProfileRevisionResponse>(*backend, "/v1/ai/user-profile/revise",
                                                              records::UserProfileRevisionRequest{recent_turns}));
    return nullptr;
}

command::CommandResult list_models(State<Backend> backend)
{
    auto session = TRY(backend_auth::Session::begin(*backend));
    // Unlike the posts, this names no reply record: the helper's result is returned as it comes.
    return backend_workspace::backend_get_json(session, "/v1/ai/models");
}

command::CommandResult get_text(Backend& backend, std::string_view path)
{
    auto session = TRY(backend_auth::Session::begin(backend));
    // The text becomes the command's value without being parsed here.
    return TRY(backend_workspace::backend_get_text(session, path));
}

command::CommandResult forget(Backend& backend, std::string_view path)
{
    auto session = TRY(backend_auth::Session::begin(backend));
    // Only failure matters here, so success answers null.
    TRY(backend_workspace::backend_delete(session, path));
    return nullptr;
}

// Lookup and deletion of the same thing share one path and differ only in the helper, so a changed
// path must be changed in both.
command::CommandResult get_memory(State<Backend> backend) { return get_text(*backend, "/v1/ai/memory"); }
command::CommandResult forget_memory(State<Backend> backend) { return forget(*backend, "/v1/ai/memory"); }
command::CommandResult get_user_profile(State<Backend> backend) { return get_text(*backend, "/v1/ai/user-profile"); }
command::CommandResult forget_user_profile(State<Backend> backend) { return forget(*backend, "/v1/ai/user-profile"); }

}  // namespace

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    // The last string of an entry names the argument the page sends, so `recentTurns` feeds
    // `recent_turns`. Handlers that take only the backend state have no such string.
    return {
        command::entry("ai_day_briefing", Execution::async, &day_briefing, "request"),
        command::entry("ai_infer_task_energy", Execution::async, &infer_task_energy, "request"),
        command::entry("ai_generate_flashcards", Execution::async, &generate_flashcards, "request"),
        command::entry("ai_models_list", Execution::async, &list_models),
        command::entry("ai_memory_get", Execution::async, &get_memory),
        command::entry("ai_memory_forget", Execution::async, &forget_memory),
        command::entry("user_profile_get", Execution::async, &get_user_profile),
        command::entry("user_profile_forget", Execution::async, &forget_user_profile),
        command::entry("user_profile_revise", Execution::async, &revise_user_profile, "recentTurns"),
    };
}

}  // namespace ai_calls
