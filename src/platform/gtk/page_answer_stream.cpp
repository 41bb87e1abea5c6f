/*
 * Carries parts of a call's answer to the page while the body may still be working. send() queues
 * a piece for the main thread, where deliver() copies it into leased shared memory and on_taken()
 * returns the lease and counts the outcome. Once the body has answered, when_delivered() waits for
 * the counts to meet, or drop() abandons the stream.
 */
#include "platform/gtk/page_answer_stream.hpp"

#include <gio/gunixfdlist.h>

#include <utility>

#include "platform/gtk/handed_over_reply.hpp"

namespace platform {

// Holds a reference to its stream, so the PagePieces outlives the page call until WebKit has
// answered.
struct PagePieces::Piece {
    std::shared_ptr<PagePieces> pieces;
    std::size_t place;
    std::string text;
    std::uint64_t lease = 0;
};

namespace {

std::uint64_t next_stream()
{
    // The first stream is 1, which leaves 0 free to mean an answer without pieces.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

}  // namespace

PagePieces::PagePieces(WebKitWebView* view, std::shared_ptr<PageReplyBuffers> buffers)
    : view_(view ? WEBKIT_WEB_VIEW(g_object_ref(view)) : nullptr)
    , buffers_(std::move(buffers))
    , stream_(next_stream())
{
}

PagePieces::~PagePieces()
{
    if (view_)
        g_object_unref(view_);
}

bool PagePieces::send(std::string piece)
{
    if (!view_ || closed_.load() || sent_.load() >= most_pieces)
        return false;
    make_large_page_text(piece);
    auto* each = new Piece{shared_from_this(), sent_.fetch_add(1), std::move(piece)};
    // The same queue as the body's answer, which therefore finds every piece sent.
    g_idle_add_full(G_PRIORITY_DEFAULT, deliver, each, nullptr);
    return true;
}

void PagePieces::join_into(std::string frame)
{
    frame_ = std::move(frame);
    joins_ = true;
}

gboolean PagePieces::deliver(gpointer data)
{
    std::unique_ptr<Piece> piece(static_cast<Piece*>(data));
    PagePieces& pieces = *piece->pieces;
    auto lease = pieces.buffers_->buffers.fill(piece->text);
    if (!lease) {
        // A piece that could not be filled still counts as answered, or the call's answer would
        // wait for ever.
        pieces.answered(false);
        return G_SOURCE_REMOVE;
    }
    piece->lease = lease->id;
    piece->text = {};
    GVariant* parameters = g_variant_new("(ttt)", static_cast<guint64>(pieces.stream_),
                                         static_cast<guint64>(piece->place), static_cast<guint64>(lease->size));
    GUnixFDList* descriptors = g_unix_fd_list_new_from_array(&lease->descriptor, 1);
    WebKitUserMessage* message = webkit_user_message_new_with_fd_list(answer_piece_message, parameters, descriptors);
    g_object_unref(descriptors);
    // Ownership passes to on_taken(), which deletes the piece.
    webkit_web_view_send_message_to_page(pieces.view_, message, nullptr, on_taken, piece.release());
    return G_SOURCE_REMOVE;
}

void PagePieces::on_taken(GObject* view, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Piece> piece(static_cast<Piece*>(data));
    PagePieces& pieces = *piece->pieces;
    // The page is done with the memory whether it took the piece or not.
    give_back(pieces.buffers_, piece->lease);
    WebKitUserMessage* taken = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    if (taken)
        g_object_unref(taken);
    pieces.answered(taken != nullptr);
}

void PagePieces::answered(bool taken)
{
    ++answered_;
    all_taken_ = all_taken_ && taken;
    finish_when_answered();
}

void PagePieces::when_delivered(Delivered then)
{
    closed_ = true;
    then_ = std::move(then);
    finish_when_answered();
}

void PagePieces::finish_when_answered()
{
    // With 3 pieces sent and 2 answered this waits; the third answer calls again.
    if (!then_ || answered_ < sent_.load())
        return;
    // Emptied first, so the callback runs once only.
    Delivered then = std::exchange(then_, nullptr);
    // If one of 3 pieces was refused, 0 makes the caller send the whole answer instead.
    then(all_taken_ && joins_ ? answered_ : 0, frame_);
}

void PagePieces::drop()
{
    closed_ = true;
    if (!view_ || !any_sent())
        return;
    WebKitUserMessage* message =
        webkit_user_message_new(answer_pieces_dropped_message, g_variant_new("(t)", static_cast<guint64>(stream_)));
    webkit_web_view_send_message_to_page(view_, message, nullptr, nullptr, nullptr);
}

}  // namespace platform
