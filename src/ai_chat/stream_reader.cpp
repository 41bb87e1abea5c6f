/*
 * Runs one chat exchange from the request to the last event. `run_chat_stream` makes a DeltaWindow
 * and calls `read_stream`, whose transfer callbacks feed a ReplyReader: the status first, then the
 * body pieces, which are cut into frames, parsed, renamed to the chat stream id and relayed
 * through the window. The first event also records the service's own id, which a stop needs.
 * `read_stream` turns what the reader and the response report into one outcome, while `ending`
 * marks a refused delivery, after which no error event is sent.
 */
#include "ai_chat/stream_reader.hpp"

#include <variant>

#include "ai_chat/delta_join.hpp"
#include "ai_chat/delta_window.hpp"
#include "backend_auth/session.hpp"
#include "backend_workspace/sender.hpp"
#include "backend_workspace/status_errors.hpp"
#include "event_stream/frame_cutter.hpp"
#include "local_store/user_store.hpp"
#include "records/chat_stream.hpp"
#include "result/try.hpp"
#include "text/utf8.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

#include <fmt/format.h>

namespace ai_chat {
namespace {

using event_stream::frame_event_texts;
using event_stream::FrameCutter;
using event_stream::pending_frame_limit;

using Outcome = std::expected<void, std::string>;

bool is_success(unsigned status) { return status >= 200 && status <= 299; }

// One exchange's reply: a 2xx body is cut into events and relayed as it
// arrives; any other body is kept for the error text.
class ReplyReader {
public:
    ReplyReader(StreamEnvironment& environment, DeltaWindow& window, const std::string& chat_stream_id,
                bool& id_recorded)
        : environment_(environment)
        , window_(window)
        , chat_stream_id_(chat_stream_id)
        , id_recorded_(id_recorded)
    {
    }

    bool on_head(unsigned status)
    {
        status_ = status;
        return true;
    }

    bool on_data(std::string_view piece)
    {
        if (!is_success(status_)) {
            // The piece that would pass the limit is dropped whole and the reading stops; what was
            // gathered before it stays in `refused_body_`.
            if (refused_body_.size() + piece.size() > pending_frame_limit)
                return false;
            refused_body_.append(piece);
            return true;
        }
        cutter_.append(piece);
        // The events of one piece go on together, its deltas joined.
        std::vector<records::BackendStreamEvent> events;
        bool readable = true;
        while (readable) {
            auto frame = cutter_.next_frame();
            if (!frame)
                break;
            readable = read_frame(*frame, events);
        }
        // Relaying comes before the check of `readable`, so the events read ahead of a bad frame
        // still reach the pages.
        if (!relay(std::move(events)) || !readable)
            return false;
        // Asked only after the complete frames were taken out, so that many whole events in one
        // piece are not mistaken for one endless event.
        if (cutter_.over_limit()) {
            failure_ = fmt::format("the chat reply sent more than {} MiB without ending an event",
                                   pending_frame_limit / (1024 * 1024));
            return false;
        }
        return true;
    }

    // The failure that ended the reading, if the reader ended it.
    const std::optional<std::string>& failure() const { return failure_; }
    bool ending() const { return ending_; }
    std::string take_refused_body() { return std::move(refused_body_); }

private:
    // Reads a frame's events into `events`, each named by the chat stream id; false
    // when the frame ends the reading.
    bool read_frame(std::string_view frame, std::vector<records::BackendStreamEvent>& events)
    {
        // Checked for each frame, so a change of user in mid-reply stops the reading at the next
        // frame.
        if (environment_.session.user_changed_since_begin()) {
            failure_ = std::string(local_store::user_changed_text);
            return false;
        }
        if (!text::is_valid_utf8(frame)) {
            failure_ = "the chat reply is not valid UTF-8";
            return false;
        }
        for (auto text : frame_event_texts(frame)) {
            auto event = json::read_text<records::BackendStreamEvent>(text);
            if (!event)
                continue;  // a text the reader does not know (a closing marker, say) is passed over
            // The service's id has to be stored before `e.id` is overwritten below; afterwards the
            // event no longer carries it.
            if (!id_recorded_) {
                environment_.stream_ids.insert(chat_stream_id_, std::visit([](auto& e) { return e.id; }, *event),
                                               environment_.session);
                id_recorded_ = true;
            }
            std::visit([&](auto& e) { e.id = chat_stream_id_; }, *event);
            events.push_back(std::move(*event));
        }
        return true;
    }

    bool relay(std::vector<records::BackendStreamEvent> events)
    {
        join_adjacent_deltas(events);
        for (auto& event : events) {
            if (!window_.relay(std::move(event))) {
                // Set only for a refused delivery. It leaves `failure_` empty, which is how the
                // two ways of stopping early are told apart.
                ending_ = true;
                return false;
            }
        }
        return true;
    }

    // The references point at objects of `read_stream` and its caller, which outlive the reader.
    StreamEnvironment& environment_;
    DeltaWindow& window_;
    const std::string& chat_stream_id_;
    bool& id_recorded_;
    unsigned status_ = 0;
    FrameCutter cutter_;
    std::string refused_body_;
    std::optional<std::string> failure_;
    bool ending_ = false;
};

// Sends the request and reads the reply; one renewal and resend after a 401.
// Nothing but the service's own end of the reply counts as success.
Outcome read_stream(StreamEnvironment& environment, DeltaWindow& window, const std::string& chat_stream_id,
                    const ChatStreamRequest& request, bool& ending)
{
    auto& backend = environment.session.backend();
    const auto base_url = TRY(backend_auth::resolve_backend_base_url(backend));
    const auto body = json::write_text(request);
    // Kept outside the reader because a resend makes a new one, and the id is to be recorded once
    // for the whole stream.
    bool id_recorded = false;
    std::optional<ReplyReader> reader;
    auto build = [&](const std::string& token) {
        return backend_workspace::chat_stream_request(base_url, token, body);
    };
    auto transfer = [&](const http::Request& sent) {
        // Each attempt gets a new reader, so the body of a rejected first reply does not mix with
        // the second one.
        reader.emplace(environment, window, chat_stream_id, id_recorded);
        return backend.streaming_client().stream(
            sent, [&](unsigned status, const auto&) { return reader->on_head(status); },
            [&](std::string_view piece) { return reader->on_data(piece); });
    };
    auto response = TRY(environment.session.exchange(build, transfer));
    // Relies on the exchange having called `transfer`, since `reader` is empty until then. It is
    // set ahead of the returns below so that the caller sees it whichever one is taken.
    ending = reader->ending();
    // The reader's own failure goes first: it says why the transfer was cut short, which a status
    // or body error would not.
    if (reader->failure())
        return std::unexpected(*reader->failure());
    // Catches a change of user that came after the last frame was read.
    if (environment.session.user_changed_since_begin())
        return std::unexpected(std::string(local_store::user_changed_text));
    if (response.status == 401)
        return std::unexpected(environment.session.end_after_rejection(chat_unauthorized_error()));
    if (!is_success(response.status)) {
        // The callbacks took the body piece by piece, so it is put back into the response for the
        // error text to draw on.
        response.body = reader->take_refused_body();
        return std::unexpected(backend_workspace::backend_status_error(response));
    }
    // When the reader stopped because a delivery was refused, a body error from the broken-off
    // transfer is no failure of the chat.
    if (response.body_error && !ending)
        return std::unexpected(*response.body_error);
    return {};
}

}  // namespace

std::string chat_unauthorized_error() { return "Backend chat failed with status 401 Unauthorized"; }

void run_chat_stream(StreamEnvironment& environment, const std::string& chat_stream_id,
                     const ChatStreamRequest& request)
{
    bool ending = false;
    // Lives until this function returns, and its destructor then sends any text still waiting,
    // also after a successful reply.
    DeltaWindow window(environment.deliver);
    auto outcome = read_stream(environment, window, chat_stream_id, request, ending);
    // Removed before the error event goes out, so a page that has heard of the failure can no
    // longer stop a stream that is over.
    environment.stream_ids.remove(chat_stream_id);
    if (outcome || ending)
        return;
    // Passing the error through the window sends the waiting text first, so the pages get the
    // partial reply and then its error.
    window.relay(records::ChatErrorEvent{chat_stream_id, records::ChatErrorKind::other, outcome.error()});
}

}  // namespace ai_chat
