/*
 * Cuts a byte stream into frames at empty lines and pulls the data values out of each frame.
 * Appended pieces collect in one buffer, and two offsets track what was handed out and what was
 * already searched. Frames and their texts are views, not copies, so use them before the next
 * append, which may move or erase the bytes.
 */
#include "event_stream/frame_cutter.hpp"

#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace event_stream {
namespace {

constexpr std::string_view lf_separator = "\n\n";
constexpr std::string_view crlf_separator = "\r\n\r\n";

std::string_view drop_leading_white_space(std::string_view text)
{
    std::size_t offset = 0;
    while (offset < text.size()) {
        auto code_point = text::decode_utf8_at(text, offset);
        // Malformed UTF-8 ends the trimming and stays in the text.
        if (!code_point || !text::is_white_space(code_point->value))
            break;
        offset += code_point->length;
    }
    return text.substr(offset);
}

}  // namespace

void FrameCutter::append(std::string_view piece)
{
    // Handed-out frames are dropped from the front once they make up half the buffer.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        buffer_.erase(0, start_);
        // Can't wrap below zero, because scanned_ is never less than start_.
        scanned_ -= start_;
        start_ = 0;
    }
    buffer_.append(piece);
}

std::optional<std::string_view> FrameCutter::next_frame()
{
    std::string_view rest(buffer_);
    // Resuming here avoids searching old bytes again. After "data: a\r\n\r" (10 bytes) scanned_ is
    // 7, so a following "\n" completes the separator found at 7.
    const std::size_t from = std::max(start_, scanned_);
    const std::size_t lf = rest.find(lf_separator, from);
    const std::size_t crlf = rest.find(crlf_separator, from);
    // npos is the largest value, so the minimum is the earlier separator, or npos when neither is
    // found.
    const std::size_t at = std::min(lf, crlf);
    if (at == std::string_view::npos) {
        // A separator may still begin in the last three bytes.
        scanned_ = std::max(start_, buffer_.size() >= 3 ? buffer_.size() - 3 : 0);
        return std::nullopt;
    }
    const std::size_t length = at == lf ? lf_separator.size() : crlf_separator.size();
    auto frame = rest.substr(start_, at - start_);
    start_ = at + length;
    scanned_ = start_;
    return frame;
}

std::vector<std::string_view> frame_event_texts(std::string_view frame)
{
    std::vector<std::string_view> texts;
    while (!frame.empty()) {
        const std::size_t end = frame.find('\n');
        std::string_view line = frame.substr(0, end);
        if (end == std::string_view::npos) {
            frame = {};
        } else {
            frame.remove_prefix(end + 1);
            if (line.ends_with('\r'))
                line.remove_suffix(1);
        }
        if (!line.starts_with("data:"))
            continue;
        auto value = drop_leading_white_space(line.substr(5));
        if (!value.empty())
            texts.push_back(value);
    }
    return texts;
}

}  // namespace event_stream
