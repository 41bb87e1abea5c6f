#include "sync_collection/list_stream.hpp"

#include <utility>

namespace sync_collection {
namespace {

thread_local std::shared_ptr<ListStream> this_threads_stream;

constexpr std::string_view records_key = R"(,"records":)";

}  // namespace

ListStream::ListStream(command::Pieces pieces, std::size_t piece_bytes)
    : pieces_(std::move(pieces))
    , piece_bytes_(piece_bytes)
{
    // A caller that takes no pieces has nothing to stream to.
    if (!pieces_.sink)
        stop();
}

ListStream* ListStream::take_for_load()
{
    ListStream* stream = this_threads_stream.get();
    if (!stream || stream->stopped() || stream->taken_.exchange(true))
        return nullptr;
    return stream;
}

std::shared_ptr<ListStream> ListStream::of_this_thread() { return this_threads_stream; }

ListStream::Loading::Loading(std::shared_ptr<ListStream> stream)
    : before_(std::exchange(this_threads_stream, std::move(stream)))
{
}

ListStream::Loading::~Loading() { this_threads_stream = std::move(before_); }

void ListStream::send_piece()
{
    std::string piece;
    piece.reserve(sent_.size() - piece_start_ + 2);
    piece += '[';
    // Every piece but the first starts after the comma that joins it to the one before.
    piece.append(sent_, piece_start_ + (pieces_sent_ > 0 ? 1 : 0));
    piece += ']';
    piece_start_ = sent_.size();
    if (!pieces_.sink->send(std::move(piece)))
        stop();
    ++pieces_sent_;
}

void ListStream::end()
{
    if (stopped())
        return;
    // A list too short for one piece is answered as any other.
    if (pieces_sent_ == 0)
        return stop();
    if (sent_.size() > piece_start_)
        send_piece();
    ended_.store(!stopped(), std::memory_order_release);
}

void ListStream::join_if_same(std::string_view answer, std::string_view records)
{
    if (!ended_.load(std::memory_order_acquire))
        return;
    if (records.size() != sent_.size() + 2 || records.front() != '[' || records.back() != ']' ||
        records.substr(1, sent_.size()) != sent_)
        return;
    if (answer.size() == records.size()) {
        if (answer.data() == records.data() || answer == records)
            pieces_.sink->join_into("null");
        return;
    }
    // An answer with a version: {"version":...,"records":[...]}.
    if (answer.size() < records.size() + records_key.size() + 2 || answer.back() != '}')
        return;
    const std::size_t head = answer.size() - records.size() - 1;
    if (answer.substr(head, records.size()) != records || !answer.substr(0, head).ends_with(records_key))
        return;
    pieces_.sink->join_into(std::string(answer.substr(0, head - records_key.size())) + '}');
}

}  // namespace sync_collection
