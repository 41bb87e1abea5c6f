// The one-shot calls of the assistant: each a prompt whose answer is read as
// the reply record the program reads, asked again once when it does not fit.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

#include "base64/base64.hpp"
#include "clock/now_millis.hpp"
#include "records/chat.hpp"
#include "records/dictation.hpp"
#include "server/ai/assistant.hpp"
#include "server/ai/attached_files.hpp"
#include "server/ai/conversation.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

#include <fmt/format.h>

namespace server_ai {
namespace {

namespace asio = boost::asio;
using server_router::error_response;
using server_router::json_response;
using server_router::Response;

// Compared with the decoded recording, not with its Base64 text, which is about a third longer.
constexpr std::size_t max_audio_bytes = 8 * 1024 * 1024;
constexpr std::uint32_t default_card_count = 10;
constexpr std::uint32_t max_card_count = 50;
// Checked before the first file is read, so an overlong list costs no reads.
constexpr std::size_t max_attached_files = 8;
// What of the attached documents reaches the model: enough for a chapter or two,
// within what a local model's context holds.
constexpr std::size_t max_material_bytes = 256 * 1024;

Response unusable_answer()
{
    return error_response(502, "ai_unusable_answer", "The AI provider's answer could not be used. Try again.");
}

// Turns a provider's failure into the program's answer. Only a rate limit keeps its own status,
// 429; the other kinds share 502 and are told apart by their code, with the failure's message
// passed on in each case.
Response failure_response(const Failure& failure)
{
    switch (failure.kind) {
    case FailureKind::refused_key:
        return error_response(502, "ai_provider_refused", failure.message);
    case FailureKind::rate_limit:
        return error_response(429, "rate_limited", failure.message);
    case FailureKind::unreachable:
        return error_response(502, "ai_provider_unreachable", failure.message);
    default:
        return error_response(502, "ai_provider_error", failure.message);
    }
}

// The JSON object in a model's answer, which may wrap it in prose or a code fence.
std::string_view json_object_in(std::string_view answer)
{
    // Takes the span from the first opening brace to the last closing one: "Sure: {"a":1} Done"
    // gives {"a":1}. It is empty when either brace is missing or they stand in the wrong order,
    // and the reader then has no JSON to accept. The result is a view into the answer, which must
    // outlive it.
    const auto open = answer.find('{');
    const auto close = answer.rfind('}');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return {};
    return answer.substr(open, close - open + 1);
}

// The fallback for reply types with no rule beyond their JSON form; a plain overload for an exact
// type is preferred to it. Such an overload must be declared above ask_for: one declared below
// would not be found there, and this one would accept the reply silently.
template <class T>
bool fits(const T&)
{
    return true;
}

// The comparison is exact, so "High" or "very high" counts as a misfit and makes ask_for ask
// again.
bool fits(const records::TaskEnergyResponse& reply)
{
    return reply.energyLevel == "low" || reply.energyLevel == "medium" || reply.energyLevel == "high";
}

// An answer without cards parses well but is of no use, so it is treated like a malformed one.
bool fits(const records::FlashcardGenerateResponse& reply) { return !reply.cards.empty(); }

// One "role: content" line for each turn by the user or the assistant. Turns of other roles, such
// as tool results, are left out of what the profile is judged by.
std::string transcript_of(const std::vector<records::ChatTurn>& turns)
{
    std::string text;
    for (const records::ChatTurn& turn : turns)
        if (turn.role == "user" || turn.role == "assistant")
            text += fmt::format("{}: {}\n", turn.role, turn.content);
    return text;
}

}  // namespace

// Runs blocking work on the pool while the calling coroutine is suspended, so the caller's thread
// stays free for other requests. The caller resumes on its own executor with the work's result, or
// with the exception the work threw.
asio::awaitable<Response> Assistant::off_thread(std::function<Response()> work)
{
    // The waiting frame holds the pool, so that it never reaches a released one.
    auto pool = pool_;
    // The work is moved into the function object, which co_spawn keeps alive for the whole run, so
    // the coroutine body can use the capture.
    auto running = asio::co_spawn(
        *pool, [work = std::move(work)]() -> asio::awaitable<Response> { co_return work(); }, asio::use_awaitable);
    co_return co_await std::move(running);
}

// Gives the refusal, or none when the call may go ahead. A budget of zero or less turns the check
// off. With a budget of 1000, a user at 999 tokens may still ask and one at 1000 may not; the
// check comes before the call, so the last call can carry the total past the budget.
std::optional<Response> Assistant::over_budget(const std::string& user_id)
{
    if (settings_.monthly_token_budget <= 0)
        return std::nullopt;
    // A count that cannot be read refuses the call too, as if the budget were used up.
    auto spent = store_.tokens_this_month(user_id, clock_time::now_millis());
    if (spent && *spent < settings_.monthly_token_budget)
        return std::nullopt;
    return error_response(429, "budget_exceeded", budget_used_text);
}

// Gathers the text and pictures of the listed files in the order given. It is all or nothing: the
// first file that yields neither text nor an acceptable picture refuses the whole request.
std::expected<Assistant::Material, Response> Assistant::attached_material(const std::string& user_id,
                                                                          const json::Value& ids)
{
    // The order matters: the value must be known to be an array before its size and elements are
    // looked at, and the string check here is what lets the loop below read each id as a string.
    const bool named = ids.is_array() && !ids.empty() && ids.size() <= max_attached_files &&
                       std::ranges::all_of(ids, [](const json::Value& id) { return id.is_string(); });
    if (!named)
        return std::unexpected(error_response(
            400, "invalid_body", fmt::format("attachmentIds must name 1 to {} attached files.", max_attached_files)));
    // Pictures are accepted only if the default model sees them, since that is the model ask sends
    // the request to.
    const ModelSetting* model = settings_.model_for(std::nullopt);
    const bool vision = model && model->vision;
    Material material;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string id = ids[i].get<std::string>();
        auto text = attachments_.extracted_text(user_id, id);
        if (!text)
            return std::unexpected(error_response(500, "internal", "The attached files could not be read."));
        // A file with no text, or with nothing but white space, is not refused yet: it falls
        // through and is tried as a picture.
        if (*text && !text::trim_white_space(**text).empty()) {
            material.text += fmt::format("Attached document {}:\n{}\n\n", i + 1, **text);
            continue;
        }
        // Once max_pictures are held, a further picture is not even loaded and ends in the refusal
        // below, so a fifth picture fails the request instead of being dropped unnoticed.
        auto picture = vision && material.pictures.size() < max_pictures ? picture_data_url(attachments_, user_id, id)
                                                                         : std::nullopt;
        if (!picture)
            return std::unexpected(error_response(
                400, "no_text",
                vision ? "Cards can be made only from documents with text in them (PDF, Word, Excel, text, Markdown, "
                         "CSV or JSON) and up to 4 pictures of 8 MiB, attached by you, and one of these files is not "
                         "one."
                       : "Cards can be made only from documents with text in them (PDF, Word, Excel, text, Markdown, "
                         "CSV or JSON) that you attached yourself, and one of these files is not one. Pictures need "
                         "a model that sees them, which this server's is not."));
        material.pictures.push_back(std::move(*picture));
        // The number is the file's place in the list, counted from 1 across documents and pictures
        // alike, so a document followed by a picture become 1 and 2.
        material.text += fmt::format("Attached picture {} (shown below).\n\n", i + 1);
    }
    // The limit holds for the joined text, so the files named last lose their text first. The cut
    // goes through utf8_prefix because one at a bare byte count could split a character.
    if (material.text.size() > max_material_bytes)
        material.text = std::string(text::utf8_prefix(material.text, max_material_bytes));
    return material;
}

// Asks the limiter first and records the call only when it is let through, so refused attempts do
// not lengthen the wait. A cap of zero or less turns the limit off, and nothing is recorded then.
std::optional<Response> Assistant::over_minute_cap(const std::string& user_id)
{
    if (settings_.one_shots_per_minute <= 0)
        return std::nullopt;
    const std::int64_t now = clock_time::now_millis();
    if (auto wait = one_shots_.retry_after(user_id, now))
        return server_auth::too_many_requests(*wait);
    one_shots_.record(user_id, now);
    return std::nullopt;
}

// Sends one system and one user message and blocks until the whole answer is there, so it must run
// inside off_thread and needs a provider. Failures come back as finished responses that the caller
// can return as they are.
std::expected<std::string, Response> Assistant::ask(const std::string& user_id, const std::string& instructions,
                                                    const std::string& input, const std::vector<std::string>& pictures)
{
    // Checked on every call, so the second attempt of ask_for is refused if the first one used up
    // the budget.
    if (auto refused = over_budget(user_id))
        return std::unexpected(*refused);
    const ModelSetting* model = settings_.model_for(std::nullopt);
    CompletionRequest request;
    request.model = model ? model->upstream_name() : "";
    request.messages = json::Value::array({{{"role", "system"}, {"content", instructions}},
                                           {{"role", "user"}, {"content", user_content(input, pictures)}}});
    // The callback for arriving pieces does nothing, since a one-shot uses only the complete text.
    auto completion = provider_->complete(
        request, [](std::string_view) {}, nullptr);
    if (!completion)
        return std::unexpected(failure_response(completion.error()));
    // The tokens are counted before anyone judges the answer, so an unusable one still counts
    // towards the budget. A failure to store the count is ignored, and the user gets the answer
    // all the same.
    const Usage& usage = completion->usage;
    (void)store_.add_tokens(user_id, clock_time::now_millis(), usage.prompt_tokens, usage.completion_tokens);
    return std::move(completion->text);
}

// Asks at most twice. Only an answer that does not parse as T or does not pass fits is asked for
// again; a refusal or provider failure from ask is returned at once. The instructions are taken by
// value because the second attempt extends them.
template <class T>
std::expected<T, Response> Assistant::ask_for(const std::string& user_id, std::string instructions, std::string input,
                                              const std::vector<std::string>& pictures)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto answer = ask(user_id, instructions, input, pictures);
        if (!answer)
            return std::unexpected(answer.error());
        // The extracted view points into answer, which lives until the end of this pass of the
        // loop.
        auto read = json::read_text<T>(json_object_in(*answer));
        if (read && fits(*read))
            return std::move(*read);
        instructions += "\nAnswer with the JSON object alone, exactly in the form asked for.";
    }
    return std::unexpected(unusable_answer());
}

asio::awaitable<server_router::Answer> Assistant::energy(const Request& request, const Captures&)
{
    auto entered = enter<records::TaskEnergyRequest>(request, Entry::one_shot);
    if (!entered)
        co_return Answer{entered.error(), {}};
    const server_auth::Principal& principal = entered->principal;
    auto& body = entered->body;
    // The closure owns copies of the user id and title, so the work on the pool does not reach
    // into this coroutine's locals.
    auto asking = off_thread([this, user = principal.user_id, title = body.title] {
        auto reply = ask_for<records::TaskEnergyResponse>(
            user,
            "Judge how much energy a task takes: \"low\" (routine, easy), \"medium\" or \"high\" (deep focus, "
            "hard). Answer with JSON: {\"energyLevel\": \"low\" | \"medium\" | \"high\"}.",
            "Task: " + title);
        return reply ? json_response(200, json::write_text(*reply)) : reply.error();
    });
    // The wait stands apart: g++ 12 mishandles temporaries inside a co_await expression.
    Response response = co_await std::move(asking);
    co_return Answer{std::move(response), {}};
}

asio::awaitable<server_router::Answer> Assistant::day_briefing(const Request& request, const Captures&)
{
    auto entered = enter<records::DayBriefingRequest>(request, Entry::one_shot);
    if (!entered)
        co_return Answer{entered.error(), {}};
    const server_auth::Principal& principal = entered->principal;
    auto& body = entered->body;
    // The body is moved into the closure and must not be used after this; the work reads it
    // through day.
    auto asking = off_thread([this, user = principal.user_id, day = std::move(body)] {
        const std::string instructions = fmt::format(
            "Write {}'s briefing for today, {} ({} local time, {}): two to four warm, concrete sentences on what "
            "matters most, what is overdue and where the day is too full. Plain text, no lists, no card tags.",
            day.profileName.empty() ? std::string("the user") : day.profileName, day.date, day.localTime, day.timezone);
        // The tasks and warnings travel as JSON in the user message, apart from the instructions,
        // which hold only the name, date, time and zone.
        json::Value input = {{"tasks", day.tasks}, {"overloadWarnings", day.overloadWarnings}};
        auto text = ask(user, instructions, input.dump());
        if (!text)
            return text.error();
        // The briefing is plain text, so it goes through ask and not ask_for: there is no form to
        // check and no second attempt, and an answer of white space alone is a 502.
        const std::string briefing(text::trim_white_space(*text));
        if (briefing.empty())
            return unusable_answer();
        records::DayBriefingResponse reply;
        reply.date = day.date;
        reply.text = briefing;
        reply.source = "ai";
        reply.generatedAt = clock_time::now_millis();
        return json_response(200, json::write_text(reply));
    });
    // The wait stands apart: g++ 12 mishandles temporaries inside a co_await expression.
    Response response = co_await std::move(asking);
    co_return Answer{std::move(response), {}};
}

asio::awaitable<server_router::Answer> Assistant::flashcards(const Request& request, const Captures&)
{
    auto entered = enter<records::FlashcardGenerateRequest>(request, Entry::one_shot);
    if (!entered)
        co_return Answer{entered.error(), {}};
    const server_auth::Principal& principal = entered->principal;
    auto& body = entered->body;
    // The source is either the material itself or an object whose kind is "file", which points to
    // attachments. An object of another kind is passed to the model as its JSON text.
    const bool from_files = body.source.is_object() && body.source.value("kind", std::string()) == "file";
    const std::string source = body.source.is_string() ? body.source.get<std::string>() : body.source.dump();
    // Null needs its own test: it was written out as the text "null" above, which is not blank.
    // File sources skip this check, as attached_material validates their ids.
    if (!from_files && (text::trim_white_space(source).empty() || body.source.is_null()))
        co_return Answer{error_response(400, "invalid_body", "Say what the cards should be about."), {}};
    // A missing count gives 10, 0 gives 1 and 200 gives 50, so the prompt never asks for none or
    // for an unbounded number.
    const std::uint32_t count = std::clamp(body.count.value_or(default_card_count), 1u, max_card_count);
    // source, from_files and count were worked out beforehand because the body moves into the
    // closure here.
    auto asking = off_thread([this, user = principal.user_id, source, from_files, count, generate = std::move(body)] {
        Material material{source, {}};
        if (from_files) {
            // A missing attachmentIds becomes null, which attached_material refuses with a 400 as
            // not being a list.
            auto attached = attached_material(user, generate.source.value("attachmentIds", json::Value()));
            if (!attached)
                return attached.error();
            material = std::move(*attached);
        }
        // The doubled braces are fmt's escape for single ones; only the bare pair takes the count.
        std::string instructions = fmt::format(
            "Make {} flashcards for studying the material the user gives (a topic, notes or questions). Each card "
            "asks one thing; the back answers it briefly. Answer with JSON: {{\"deck\": {{\"name\": \"...\", "
            "\"description\": \"...\"}}, \"cards\": [{{\"front\": \"...\", \"back\": \"...\", \"hint\": null, "
            "\"example\": null}}]}}.",
            count);
        // Appended after the formatting, so the braces in the deck's JSON are not taken for
        // placeholders.
        if (generate.deck)
            instructions += "\nThe cards join this deck: " + generate.deck->dump();
        auto reply = ask_for<records::FlashcardGenerateResponse>(user, instructions, material.text, material.pictures);
        if (!reply)
            return reply.error();
        // Cards with a blank side go before the surplus is cut, so they take no places: of 12
        // cards with one blank and a count of 10, 10 usable ones remain.
        std::erase_if(reply->cards, [](const records::GeneratedCardDraft& card) {
            return text::trim_white_space(card.front).empty() || text::trim_white_space(card.back).empty();
        });
        if (reply->cards.size() > count)
            reply->cards.resize(count);
        // The prompt always asks for a deck, so one the program did not want is removed here.
        if (!generate.includeDeck)
            reply->deck.reset();
        return json_response(200, json::write_text(*reply));
    });
    // The wait stands apart: g++ 12 mishandles temporaries inside a co_await expression.
    Response response = co_await std::move(asking);
    co_return Answer{std::move(response), {}};
}

asio::awaitable<server_router::Answer> Assistant::models(const Request& request, const Captures&)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    // Answers 200 with an empty list instead of an error, so the client can tell from the
    // configured flag that there is nothing to choose. The list comes from the settings and asks
    // no provider, which is why no cap applies.
    if (!settings_.configured())
        co_return Answer{json_response(200, R"({"defaultModel":"","models":[],"configured":false})"), {}};
    json::Value models = json::Value::array();
    for (const ModelSetting& model : settings_.models) {
        // A model without a name of its own is shown under its id.
        json::Value entry = {{"id", model.id}, {"name", model.name.value_or(model.id)}};
        if (model.contextLength)
            entry["contextLength"] = *model.contextLength;
        models.push_back(std::move(entry));
    }
    json::Value body = {{"defaultModel", settings_.default_model}, {"models", std::move(models)}, {"configured", true}};
    co_return Answer{json_response(200, body.dump()), {}};
}

asio::awaitable<server_router::Answer> Assistant::revise_profile(const Request& request, const Captures&)
{
    // Without a provider the revision answers "unchanged", so only one that asks is counted.
    auto entered = enter<records::UserProfileRevisionRequest>(request, Entry::control);
    if (!entered)
        co_return Answer{entered.error(), {}};
    const server_auth::Principal& principal = entered->principal;
    // The cap comes after the body was read, so a malformed request is not counted here, whereas
    // enter counts a one-shot before it reads the body.
    if (settings_.configured())
        if (auto capped = over_minute_cap(principal.user_id))
            co_return Answer{std::move(*capped), {}};
    auto& body = entered->body;
    auto asking = off_thread([this, user = principal.user_id, turns = std::move(body.recentTurns)] {
        auto profile = store_.read(user, Document::profile);
        if (!profile)
            return server_router::error_response(500, "internal", "The profile could not be read.");
        // Starts out as the "unchanged" reply with the stored profile; the early returns below
        // send it as it is, and only an accepted revision alters it.
        records::UserProfileRevisionResponse reply{false, clock_time::now_millis(), *profile};
        // An empty list of turns holds nothing to learn from, so no tokens are spent on it.
        if (!settings_.configured() || turns.empty())
            return json_response(200, json::write_text(reply));
        auto revised = ask(user,
                           "Keep the user's profile: a Markdown document that starts with \"# USER.md\", with ## "
                           "sections and list items of lasting facts about the user (name, work, preferences, "
                           "routines). Given the profile and the latest turns of a conversation, answer with the "
                           "whole revised profile, or with the single word UNCHANGED when nothing lasting was learnt.",
                           "Profile:\n" + *profile + "\nLatest turns:\n" + transcript_of(turns));
        if (!revised)
            return revised.error();
        const std::string text(text::trim_white_space(*revised));
        // The heading is the test of a real revision: UNCHANGED, an apology or a fenced document
        // does not start with it and leaves the profile alone, so stray prose never overwrites it.
        // The newline that trimming took off is put back for the comparison, or an identical
        // profile would look changed.
        if (!text.starts_with("# USER.md") || text + "\n" == *profile)
            return json_response(200, json::write_text(reply));
        reply.profile = text + "\n";
        reply.changed = true;
        // Saved before it is reported, with the same time as in the reply, so the client is not
        // told of a change that was not stored.
        if (auto stored = store_.write(user, Document::profile, reply.profile, reply.generatedAt); !stored)
            return server_router::error_response(500, "internal", "The profile could not be saved.");
        return json_response(200, json::write_text(reply));
    });
    // The wait stands apart: g++ 12 mishandles temporaries inside a co_await expression.
    Response response = co_await std::move(asking);
    co_return Answer{std::move(response), {}};
}

// Does not go through enter, because dictation depends on its own service address and not on the
// chat provider's settings. The order is sign-in, set-up, cap, then body, so a malformed recording
// still counts towards the minute's calls. The token budget is not consulted.
asio::awaitable<server_router::Answer> Assistant::transcribe(const Request& request, const Captures&)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        co_return Answer{principal.error(), {}};
    if (settings_.transcription_base_url.empty())
        co_return Answer{error_response(503, "ai_not_configured",
                                        "Dictation isn't set up on this Zintra server yet. Its administrator can "
                                        "connect an OpenAI-compatible transcription service in the [ai] settings of "
                                        "zintra-server."),
                         {}};
    if (auto capped = over_minute_cap(principal->user_id))
        co_return Answer{std::move(*capped), {}};
    auto body = server_router::read_body<records::TranscriptionRequest>(request);
    if (!body)
        co_return Answer{body.error(), {}};
    const std::string& format = body->inputAudio.format;
    // A closed list, so no other format name from the request is handed on to the provider.
    if (format != "webm" && format != "ogg" && format != "m4a")
        co_return Answer{error_response(400, "invalid_body", "The recording must be webm, ogg or m4a."), {}};
    auto audio = base64::decode(body->inputAudio.data, base64::standard_padded);
    if (!audio)
        co_return Answer{error_response(400, "invalid_body", "The recording is not valid Base64."), {}};
    if (audio->size() > max_audio_bytes)
        co_return Answer{error_response(413, "body_too_large", "The recording is longer than 8 MiB."), {}};
    // format refers into the body, but the capture copies the string, so the work holds its own. A
    // request without a language is sent as "auto".
    auto asking = off_thread([this, audio = std::move(*audio), format, language = body->language.value_or("auto")] {
        auto text = provider_->transcribe(audio, format, language);
        if (!text)
            return failure_response(text.error());
        return json_response(200, json::write_text(records::TranscriptionResponse{*text}));
    });
    // The wait stands apart: g++ 12 mishandles temporaries inside a co_await expression.
    Response response = co_await std::move(asking);
    co_return Answer{std::move(response), {}};
}

}  // namespace server_ai
