/*
 * Carries a spoken conversation through transcription, the agent and the speech service on one
 * worker thread, while the socket's side calls in from outside. Utterances cut by the detector
 * pass through a short queue to `run`, and `answer` takes each one through its whole turn before
 * the next is fetched. Both sides share one state under one mutex: the queue, the remembered
 * turns, the persona and the item now playing. Of the two stop sources, `answering` ends a single
 * turn, while `ending` ends the conversation and the turn under way with it.
 */
#include "server/voice/cascade.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <utility>

#include "base64/base64.hpp"
#include "server/ai/unattended.hpp"
#include "server/voice/frames.hpp"
#include "server/voice/pcm.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

#include <fmt/format.h>

namespace server_voice {
namespace {

using Clock = std::chrono::steady_clock;
using records::VoiceRelayErrorKind;

// 150 ms at 48 bytes each is 7200 bytes, a multiple of 2 and of 3: a full frame splits no sample
// and its Base64 needs no padding.
constexpr std::size_t frame_bytes = 150 * bytes_per_ms;
// How far the frames run ahead of playing: enough to ride out a slow network,
// little enough that an interruption leaves little unsent audio behind.
constexpr auto playing_lead = std::chrono::milliseconds(1000);
// Utterances waiting while an answer is composed; an older one gives way.
constexpr std::size_t waiting_utterances = 2;
// Questions and answers count separately: 24 entries are twelve exchanges when each question got
// its answer.
constexpr std::size_t remembered_turns = 24;
constexpr std::size_t longest_spoken_answer = 4096;
constexpr auto turn_limit = std::chrono::minutes(2);

constexpr std::string_view out_of_reach =
    "This tool cannot be used from a voice conversation. Do the task with the workspace tools, or tell the user to "
    "do it in the chat.";

// One turn of the conversation as it is remembered; an answer names its audio item.
struct Said {
    std::string role;
    std::string text;
    std::string item_id;
    std::uint64_t duration_ms = 0;
};

// The words of `text` that `played_ms` of its `duration_ms` spoke, up to the last
// whole word, marked as cut off.
std::string heard_part(const std::string& text, std::uint64_t played_ms, std::uint64_t duration_ms)
{
    // `duration_ms` must not be zero; `played` ensures it by asking for `played_ms < duration_ms`,
    // which also keeps the share within the text. Speech is taken as evenly paced: 1500 of 3000 ms
    // of the 20 bytes "The build passed now" gives 10.
    const auto share = static_cast<std::size_t>(static_cast<double>(text.size()) * static_cast<double>(played_ms) /
                                                static_cast<double>(duration_ms));
    std::string_view heard = text::utf8_prefix(text, share);
    // Those 10 bytes end in a space, so "The build…" remains. With 9 the last space is the one
    // after "The" and only "The…" remains, as nothing shows that the last word was complete.
    // Without a space, "…" alone is left.
    const auto space = heard.find_last_of(' ');
    heard = space == std::string_view::npos ? std::string_view() : heard.substr(0, space);
    return std::string(heard) + "…";
}

}  // namespace

std::string spoken_context(const VoiceOptions& options, const std::string& persona)
{
    std::string context =
        "This is a spoken conversation: what you write is read aloud to the user. Answer in a few short sentences "
        "of plain speech, without lists, headings, markdown, links or card tags.";
    if (!options.time_zone.empty())
        context += fmt::format(" The user's time zone is {}.", options.time_zone);
    if (!persona.empty())
        context += fmt::format("\n\nSpeak as this persona: {}", persona);
    return context;
}

// Owned by the Cascade and by the worker's closure together, so it lives until the later of the
// two lets go.
struct Cascade::State : std::enable_shared_from_this<Cascade::State> {
    CascadeServices services;
    const std::string user_id;
    const VoiceOptions options;
    const VoiceClient client;

    std::mutex mutex;
    std::condition_variable_any changed;
    std::stop_source ending;  // the conversation's end
    std::string persona;
    std::deque<std::string> utterances;
    std::deque<Said> said;
    std::stop_source answering;  // the turn under way
    std::string speaking_item;  // the item whose audio is being sent or played, if any
    Clock::time_point played_out;  // when that item's last audio plays at the client
    std::uint64_t items = 0;
    std::string running_tool;  // the turn's tool that runs, on the worker's thread only

    State(CascadeServices services_in, std::string user, VoiceOptions options_in, VoiceClient client_in,
          std::stop_source ending_in)
        : services(services_in)
        , user_id(std::move(user))
        , options(std::move(options_in))
        , client(std::move(client_in))
        , ending(std::move(ending_in))
    {
    }

    void run()
    {
        // The conversation's end stops the turn under way with it.
        const std::stop_callback stop_turn(ending.get_token(), [this] {
            // This runs on whichever thread asks for the end, so `ending` must not be stopped by
            // code that holds `mutex`.
            std::lock_guard lock(mutex);
            answering.request_stop();
        });
        for (;;) {
            std::string utterance;
            std::stop_token turn;
            {
                std::unique_lock lock(mutex);
                // The wait also returns at the conversation's end, perhaps with an empty queue, so
                // the end is tested before `front()`.
                changed.wait(lock, ending.get_token(), [&] { return !utterances.empty(); });
                if (ending.stop_requested())
                    return;
                utterance = std::move(utterances.front());
                utterances.pop_front();
                // A stopped source stays stopped, so each turn needs a new one. It is made under
                // the same lock as the test above: an end that comes later finds this source in
                // the callback and stops it.
                answering = std::stop_source();
                turn = answering.get_token();
            }
            if (!answer(utterance, turn))
                return;
        }
    }

    // False when the conversation has to end.
    bool answer(const std::string& utterance, std::stop_token turn)
    {
        const server_ai::Cancelled cancelled = [turn] { return turn.stop_requested(); };
        auto heard = services.provider.transcribe(wav_file(utterance), "wav",
                                                  options.language.empty() ? "auto" : options.language, cancelled);
        // Being stopped is no failure: true leads back to `run`, which returns if the conversation
        // is over. Other errors go to the client through `fail`, which yields false.
        if (!heard)
            return heard.error().kind == server_ai::FailureKind::stopped || fail(heard.error().message);
        const std::string question(text::trim_white_space(*heard));
        if (question.empty())
            return true;
        client.send(frame_text(records::VoiceTranscriptFrame{records::ChatRole::user, question, true}));
        // Must come before `turn_request`, which copies the memory: the question is the history's
        // last entry.
        remember({"user", question, {}, 0});

        auto run = server_ai::run_unattended(services.agent, user_id, turn_request(), turn_limit, turn);
        // `on_step` closes a tool only when the next one begins, so the turn's last tool is closed
        // here with the outcome of the run. The exchange empties the name, or the next turn would
        // close it again.
        if (!running_tool.empty())
            client.send(frame_text(
                records::VoiceToolFrame{std::exchange(running_tool, {}),
                                        run.ok ? records::ToolRunStatus::done : records::ToolRunStatus::error}));
        if (turn.stop_requested())
            return !ending.stop_requested();
        if (!run.ok) {
            const auto kind = run.error == server_ai::budget_used_text ? VoiceRelayErrorKind::budgetExceeded
                                                                       : VoiceRelayErrorKind::upstreamError;
            client.end(error_frame(kind, run.error));
            return false;
        }
        const std::string reply(text::trim_white_space(run.text));
        // An empty reply skips the speech but still gets its done frame. So does an interrupted
        // one, since `speak` returns false only at the conversation's end or on a failure.
        if (!reply.empty() && !speak(reply, turn))
            return false;
        client.send(frame_text(records::VoiceDoneFrame{}));
        return true;
    }

    // Copies the memory and the persona under the lock, so what `configure` or `played` changes
    // later shows only in later turns.
    server_ai::UnattendedTurn turn_request()
    {
        server_ai::UnattendedTurn turn{{}, std::string(out_of_reach)};
        std::lock_guard lock(mutex);
        for (const Said& each : said)
            turn.request.history.push_back(records::ChatTurn{each.role, each.text});
        turn.request.dynamicContext = spoken_context(options, persona);
        if (!options.locale.empty())
            turn.request.locale = options.locale;
        turn.on_step = [this](const server_ai::UnattendedStep& step) {
            if (!running_tool.empty())
                client.send(frame_text(records::VoiceToolFrame{running_tool, records::ToolRunStatus::done}));
            running_tool = step.tool;
            client.send(frame_text(records::VoiceToolFrame{step.tool, records::ToolRunStatus::running}));
        };
        return turn;
    }

    // The answer's words, then its audio in frames as fast as they play; false when the
    // conversation has to end.
    bool speak(const std::string& reply, std::stop_token turn)
    {
        client.send(frame_text(records::VoiceTranscriptFrame{records::ChatRole::assistant, reply, true}));
        const std::string spoken(text::utf8_prefix(reply, longest_spoken_answer));
        auto audio =
            services.provider.speak(spoken, options.voice, options.speed, [turn] { return turn.stop_requested(); });
        if (!audio && audio.error().kind == server_ai::FailureKind::stopped)
            return !ending.stop_requested();
        if (!audio)
            return fail(audio.error().message);
        const auto started = Clock::now();
        std::string item;
        {
            std::lock_guard lock(mutex);
            item = fmt::format("item_{}", ++items);
            speaking_item = item;
            // 480000 bytes last 10000 ms, so such an item counts as playing until ten seconds
            // after `started`.
            played_out = started + std::chrono::milliseconds(duration_ms(audio->size()));
            // Remembered before its first frame leaves, so that a report on the item finds it. The
            // lock is already held here, and `remember` would take it a second time.
            remember_locked({"assistant", reply, item, duration_ms(audio->size())});
        }
        std::string_view rest = *audio;
        for (std::uint64_t sent_ms = 0; !rest.empty();) {
            const std::string_view piece = rest.substr(0, frame_bytes);
            std::unique_lock lock(mutex);
            // Under the lock an interruption is sent with: no audio of the item follows it.
            if (turn.stop_requested())
                break;
            client.send(
                frame_text(records::VoiceServerAudioFrame{base64::encode(piece, base64::standard_padded), item}));
            rest.remove_prefix(piece.size());
            sent_ms += duration_ms(piece.size());
            // Seven frames go out at once: only after the seventh, with 1050 ms sent, is the
            // deadline ahead, 50 ms after `started`. The wait gives up the lock, which lets `hear`
            // and `played` in. The predicate stays false so that the notice of a new utterance
            // does not cut the wait short; only the deadline or a stop ends it.
            changed.wait_until(lock, turn, started + std::chrono::milliseconds(sent_ms) - playing_lead,
                               [] { return false; });
        }
        // The last frame is sent up to a second before the item has played out. `speaking_item`
        // therefore stays set, and `hear` asks the clock whether it still plays.
        return !ending.stop_requested();
    }

    // The result is false in every case, so that callers can return it as the end of the
    // conversation.
    bool fail(const std::string& message)
    {
        client.end(error_frame(VoiceRelayErrorKind::upstreamError, message));
        return false;
    }

    void remember(Said turn)
    {
        std::lock_guard lock(mutex);
        remember_locked(std::move(turn));
    }

    // The caller holds `mutex`.
    void remember_locked(Said turn)
    {
        said.push_back(std::move(turn));
        while (said.size() > remembered_turns)
            said.pop_front();
    }
};

Cascade::Cascade(CascadeServices services, std::string user_id, VoiceOptions options, VoiceClient client,
                 std::stop_source ending)
    : state_(std::make_shared<State>(services, std::move(user_id), std::move(options), std::move(client),
                                     std::move(ending)))
{
    // The closure's own pointer keeps the state alive after this object is gone; the services are
    // held by reference and must outlive the worker. If no worker starts, nothing would ever
    // answer, so the client is told and closed here.
    if (!services.workers.start([state = state_] { state->run(); }))
        state_->client.end(error_frame(VoiceRelayErrorKind::upstreamError, "The server is shutting down."));
}

// Does not wait for the thread. The request runs the callback set in `run` on this thread, and
// that takes `mutex`.
Cascade::~Cascade() { state_->ending.request_stop(); }

void Cascade::configure(std::string persona)
{
    std::lock_guard lock(state_->mutex);
    state_->persona = std::move(persona);
}

// The detector is used outside the lock, so calls must not overlap; only the handling of its
// events is guarded.
void Cascade::hear(std::string_view pcm)
{
    for (SpeechEvent& event : detector_.hear(pcm)) {
        std::lock_guard lock(state_->mutex);
        if (event.kind == SpeechEvent::Kind::ended) {
            state_->utterances.push_back(std::move(event.utterance));
            // The utterance being answered has already left the queue, so it is a third waiting
            // one that pushes out the oldest.
            if (state_->utterances.size() > waiting_utterances)
                state_->utterances.pop_front();
            state_->changed.notify_all();
            continue;
        }
        // Speaking over an answer that is still playing interrupts it; speaking while
        // one is composed only waits its turn.
        if (state_->speaking_item.empty() || Clock::now() >= state_->played_out)
            continue;
        state_->client.send(frame_text(records::VoiceSpeechStartedFrame{state_->speaking_item}));
        state_->answering.request_stop();
        // Emptied so that speaking again during the same item is not reported as a second
        // interruption.
        state_->speaking_item.clear();
    }
}

// A report at or past the item's duration leaves the text whole, and the user's entries, with
// duration zero, are never cut. The test for "…" keeps a repeated report from cutting again: half
// played, reported twice, would leave a quarter.
void Cascade::played(const std::string& item_id, std::uint64_t played_ms)
{
    std::lock_guard lock(state_->mutex);
    for (Said& each : state_->said)
        if (each.item_id == item_id && played_ms < each.duration_ms && !each.text.ends_with("…"))
            each.text = heard_part(each.text, played_ms, each.duration_ms);
}

}  // namespace server_voice
