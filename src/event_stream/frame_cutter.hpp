#pragma once
// An event stream (a chat reply, a provider's streamed completion) is made of
// frames separated by an empty line (two line feeds, or two CR LF pairs), each
// made of "field: value" lines of which only the "data:" lines matter. The cutter
// takes the body piece by piece and hands back each frame once its separator has arrived.
//
// The bytes after the last complete frame wait in a buffer. A reply that never
// sends a separator would grow that buffer without end, so it is capped: once
// the frames a piece completed have been handed out, more bytes than the cap
// still waiting end the stream. Only those are counted, so that an event that
// ends within the cap is never refused for what follows it in the same piece.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace event_stream {

inline constexpr std::size_t pending_frame_limit = 8 * 1024 * 1024;

class FrameCutter {
public:
    explicit FrameCutter(std::size_t limit = pending_frame_limit)
        : limit_(limit)
    {
    }

    // Takes the next piece of the body.
    void append(std::string_view piece);

    // The next complete frame, without its separator; nothing until more arrives.
    std::optional<std::string_view> next_frame();

    // Once next_frame has handed out every complete frame: whether more bytes
    // than the limit wait for a separator.
    bool over_limit() const { return pending() > limit_; }

    // Bytes received after the last complete frame (an unterminated frame at the end is dropped).
    std::size_t pending() const { return buffer_.size() - start_; }

private:
    std::size_t limit_;
    std::string buffer_;
    std::size_t start_ = 0;  // first byte not yet handed out
    std::size_t scanned_ = 0;  // bytes before this offset hold no separator start beyond `start_`
};

// The event texts of one frame: the value of each line that starts with
// exactly "data:", white space at its start removed; empty values are
// skipped. Lines end at a line feed, which takes a carriage return before it
// along; a carriage return ending the frame's last line stays. Two data lines
// are two texts, never joined.
std::vector<std::string_view> frame_event_texts(std::string_view frame);

}  // namespace event_stream
