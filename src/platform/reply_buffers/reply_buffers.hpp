#pragma once
// Shared memory that carries a large answer's text to a page's web process: the
// text is copied into a buffer whose descriptor travels with the message, so that
// it never passes through the socket. A buffer is written again once its page
// holds the text (a fresh one costs more to fault in than the copy itself), and
// one left unused for a while goes back to the system. Each page has buffers of
// its own, so a web process only ever maps what was meant for its page.
// Used from one thread.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ReplyBuffers {
public:
    using Clock = std::chrono::steady_clock;

    // A buffer holding a text, lent until given back.
    struct Lease {
        std::uint64_t id;
        // A descriptor of the buffer for the receiver, who owns it. The buffer's size
        // is sealed, so the receiver cannot cut it under the program's next copy.
        int descriptor;
        std::size_t size;  // the text's bytes, from the buffer's start
    };

    ReplyBuffers() = default;
    ReplyBuffers(const ReplyBuffers&) = delete;
    ReplyBuffers& operator=(const ReplyBuffers&) = delete;
    ~ReplyBuffers();

    // A buffer larger than this is freed as soon as it is given back. It carried a list whose
    // making and parsing take hundreds of times what faulting it in again costs, and
    // kept, it would hold its size for seconds after every such answer.
    static constexpr std::size_t largest_kept = 8 * 1024 * 1024;

    // Copies `text` into a buffer not lent, made or grown when none is large enough.
    std::expected<Lease, std::string> fill(std::string_view text);
    void give_back(std::uint64_t id, Clock::time_point now = Clock::now());
    // Frees every buffer not lent and unused since `unused_since`; true while any are left.
    bool release_unused(Clock::time_point unused_since);
    std::size_t held() const { return buffers_.size(); }

private:
    struct Buffer {
        std::uint64_t id = 0;
        int descriptor = -1;
        char* memory = nullptr;
        std::size_t capacity = 0;
        bool lent = false;
        Clock::time_point last_used{};
    };

    static std::expected<Buffer, std::string> make(std::size_t capacity);
    static void free(Buffer& buffer);

    std::vector<Buffer> buffers_;
    std::uint64_t last_id_ = 0;
};

}  // namespace platform
