/*
 * Turns socket messages into frames and frames back into bytes for the editing rooms. Reading goes
 * from front to back and yields a frame only if the type is known, the payload is complete and
 * nothing follows it. Payloads pass through as plain bytes, so bad Yjs content is not noticed
 * here.
 */
#include "server/collab/sync_frames.hpp"

#include <cstdint>

namespace server_collab {
namespace {

constexpr std::uint64_t message_sync = 0;
constexpr std::uint64_t message_awareness = 1;

// Walks over borrowed bytes, which must outlive it. The position never passes the end, so the
// subtraction in bytes() cannot wrap.
class Reader {
public:
    explicit Reader(std::string_view bytes)
        : bytes_(bytes)
    {
    }

    // lib0's varuint: seven bits a byte, least significant first, the high bit set on all but the last.
    std::optional<std::uint64_t> varuint()
    {
        std::uint64_t value = 0;
        // The bytes AC 02 give 0x2C plus 2 << 7, which is 44 + 256 = 300. Input that stops early,
        // or runs past ten bytes without a last one, gives none.
        for (int shift = 0; shift < 64 && at_ < bytes_.size(); shift += 7) {
            const auto byte = static_cast<std::uint8_t>(bytes_[at_++]);
            value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0)
                return value;
        }
        return std::nullopt;
    }

    std::optional<std::string> bytes()
    {
        auto length = varuint();
        // Compared with what is left, because adding a huge length to the position could overflow.
        if (!length || *length > bytes_.size() - at_)
            return std::nullopt;
        std::string taken(bytes_.substr(at_, *length));
        at_ += *length;
        return taken;
    }

    bool done() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

void put_varuint(std::string& out, std::uint64_t value)
{
    // 300 is written as AC 02; zero skips the loop and still takes one byte.
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

}  // namespace

std::optional<Frame> read_frame(std::string_view bytes)
{
    Reader reader(bytes);
    auto type = reader.varuint();
    if (!type)
        return std::nullopt;
    FrameKind kind;
    if (*type == message_awareness) {
        kind = FrameKind::awareness;
    } else if (*type == message_sync) {
        auto sub_type = reader.varuint();
        if (!sub_type || *sub_type > 2)
            return std::nullopt;
        kind = *sub_type == 0 ? FrameKind::step_1 : *sub_type == 1 ? FrameKind::step_2 : FrameKind::update;
    } else {
        return std::nullopt;
    }
    auto payload = reader.bytes();
    if (!payload || !reader.done())
        return std::nullopt;
    return Frame{kind, std::move(*payload)};
}

std::string write_frame(FrameKind kind, std::string_view payload)
{
    std::string out;
    if (kind == FrameKind::awareness) {
        put_varuint(out, message_awareness);
    } else {
        put_varuint(out, message_sync);
        put_varuint(out, kind == FrameKind::step_1 ? 0 : kind == FrameKind::step_2 ? 1 : 2);
    }
    put_varuint(out, payload.size());
    out.append(payload);
    return out;
}

}  // namespace server_collab
