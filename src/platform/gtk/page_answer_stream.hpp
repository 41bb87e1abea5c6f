#pragma once
// The pieces of a page call's answer sent ahead of it (platform::AnswerPieces): each
// is handed to the page's web process in shared memory, as a large answer is
// (handed_over_reply.hpp), and parsed there by the page's bridge as it comes. The
// call's answer waits until every piece sent has been taken or refused, and is the
// pieces joined only when the page took them all.
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/desktop/bridge.hpp"
#include "platform/gtk/shell_impl.hpp"

namespace platform {

class PagePieces final : public AnswerPieces, public std::enable_shared_from_this<PagePieces> {
public:
    // Told, once no piece is on its way, how many pieces the answer joins; none
    // when the page missed one or the body did not say they are its records.
    using Delivered = std::function<void(std::size_t joined, const std::string& frame)>;

    PagePieces(WebKitWebView* view, std::shared_ptr<PageReplyBuffers> buffers);
    PagePieces(const PagePieces&) = delete;
    PagePieces& operator=(const PagePieces&) = delete;
    ~PagePieces() override;

    bool send(std::string piece) override;
    void join_into(std::string frame) override;

    // On the main thread, once the body has answered.
    std::uint64_t stream() const { return stream_; }
    bool any_sent() const { return sent_.load() > 0; }
    // Takes no more pieces and calls `then` once none is on its way.
    void when_delivered(Delivered then);
    // Takes no more pieces and tells the page to let those it has go.
    void drop();

private:
    struct Piece;
    static gboolean deliver(gpointer data);
    static void on_taken(GObject* view, GAsyncResult* result, gpointer data);
    void answered(bool taken);
    void finish_when_answered();

    WebKitWebView* view_;
    std::shared_ptr<PageReplyBuffers> buffers_;
    const std::uint64_t stream_;
    std::atomic<std::size_t> sent_{0};
    std::atomic<bool> closed_{false};
    // Set by the body before it answers, read on the main thread after.
    std::string frame_;
    bool joins_ = false;
    // Main thread only.
    std::size_t answered_ = 0;
    bool all_taken_ = true;
    Delivered then_;
};

}  // namespace platform
