/*
 * Encodes mono 16-bit samples as Opus and wraps the packets in an Ogg stream held in memory.
 * encode_ogg_opus writes the identification header, then the comment header, then one packet per
 * 20 ms block; OggWriter gathers packets into pages and appends finished pages to its string. The
 * order is fixed: both headers come before audio, the final packet must be flagged as last, and
 * only then is the string taken.
 */
#include "ogg_opus/ogg_opus.hpp"

#include <ogg/ogg.h>
#include <opus.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace ogg_opus {
namespace {

// Granule positions of Ogg Opus count samples at 48 kHz, whatever the input rate.
constexpr std::int64_t granule_rate = 48000;
// Sets the block length: 16000 samples a second make blocks of 320.
constexpr int frames_per_second = 50;  // 20 ms packets
constexpr int bits_per_second = 32000;
// Room for one encoded packet. At 32000 bits a second a 20 ms packet averages about 80 bytes, so
// this leaves ample space for larger ones.
constexpr std::size_t max_packet_bytes = 4000;

// Writes the low byte first, whatever the machine's own byte order: 312 in 2 bytes becomes 0x38,
// 0x01.
void put_le(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The field order and widths are fixed by the format. `pre_skip` must already be in 48 kHz
// samples, while `sample_rate` only records the rate of the input.
std::string identification_header(int sample_rate, int pre_skip)
{
    std::string head = "OpusHead";
    head.push_back(1);  // version
    head.push_back(1);  // channels
    put_le(head, static_cast<std::uint64_t>(pre_skip), 2);
    put_le(head, static_cast<std::uint64_t>(sample_rate), 4);
    put_le(head, 0, 2);  // output gain
    head.push_back(0);  // channel mapping family: mono
    return head;
}

// The format requires this packet even without any tags, so the comment count of 0 is written out.
std::string comment_header()
{
    constexpr std::string_view vendor = "zintra";
    std::string tags = "OpusTags";
    put_le(tags, vendor.size(), 4);
    tags += vendor;
    put_le(tags, 0, 4);  // no comments
    return tags;
}

class OggWriter {
public:
    // The serial tells apart streams that share a file; each file here holds a single stream, so a
    // constant will do.
    OggWriter() { ogg_stream_init(&stream_, 0x7A696E74); }
    ~OggWriter() { ogg_stream_clear(&stream_); }
    // A copy would share libogg's buffers, and both destructors would free them.
    OggWriter(const OggWriter&) = delete;
    OggWriter& operator=(const OggWriter&) = delete;

    // A header packet ends its page, as the format asks.
    void header(const std::string& bytes, bool first)
    {
        add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0, first, false);
        // Flushing forces out a page that is not yet full, so audio can't start on a header's
        // page.
        while (ogg_stream_flush(&stream_, &page_) != 0)
            append_page();
    }
    void audio(const unsigned char* bytes, std::size_t size, std::int64_t granule, bool last)
    {
        add(bytes, size, granule, false, last);
        // Pageout yields a page only when libogg has gathered enough data, which keeps the page
        // overhead low. After the last packet nothing more would fill the page, so the rest is
        // flushed.
        while ((last ? ogg_stream_flush(&stream_, &page_) : ogg_stream_pageout(&stream_, &page_)) != 0)
            append_page();
    }
    // Leaves the writer's string moved from, so it is called once, after the last packet.
    std::string take() { return std::move(file_); }

private:
    void add(const unsigned char* bytes, std::size_t size, std::int64_t granule, bool first, bool last)
    {
        ogg_packet packet{};
        // libogg's field is not const, but packetin only reads the bytes and copies them, so the
        // caller may reuse its buffer for the next packet.
        packet.packet = const_cast<unsigned char*>(bytes);
        packet.bytes = static_cast<long>(size);
        packet.b_o_s = first ? 1 : 0;
        packet.e_o_s = last ? 1 : 0;
        packet.granulepos = granule;
        packet.packetno = packet_number_++;
        ogg_stream_packetin(&stream_, &packet);
    }
    void append_page()
    {
        // The page points into memory owned by the stream, so its bytes are copied before the next
        // call on that stream.
        file_.append(reinterpret_cast<const char*>(page_.header), static_cast<std::size_t>(page_.header_len));
        file_.append(reinterpret_cast<const char*>(page_.body), static_cast<std::size_t>(page_.body_len));
    }

    ogg_stream_state stream_{};
    ogg_page page_{};
    std::int64_t packet_number_ = 0;
    std::string file_;
};

// Lets unique_ptr release the encoder on the early error returns too.
struct EncoderDeleter {
    void operator()(OpusEncoder* encoder) const { opus_encoder_destroy(encoder); }
};

}  // namespace

std::expected<std::string, std::string> encode_ogg_opus(std::span<const std::int16_t> samples, int sample_rate)
{
    int error = OPUS_OK;
    std::unique_ptr<OpusEncoder, EncoderDeleter> encoder(
        opus_encoder_create(sample_rate, 1, OPUS_APPLICATION_VOIP, &error));
    if (error != OPUS_OK || !encoder)
        return std::unexpected(std::string("the recording could not be encoded: ") + opus_strerror(error));
    opus_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(bits_per_second));
    opus_int32 lookahead = 0;
    opus_encoder_ctl(encoder.get(), OPUS_GET_LOOKAHEAD(&lookahead));
    // A whole number for input at 8000, 12000, 16000, 24000 or 48000: 16000 gives 3.
    const std::int64_t to_granules = granule_rate / sample_rate;
    // The encoder reports its lookahead in input samples, so it is scaled as well: 104 samples at
    // 16000 become 312.
    const std::int64_t pre_skip = lookahead * to_granules;

    OggWriter ogg;
    ogg.header(identification_header(sample_rate, static_cast<int>(pre_skip)), true);
    ogg.header(comment_header(), false);

    // The last packet is padded with silence; its granule position cuts the padding off.
    const std::size_t frame = static_cast<std::size_t>(sample_rate / frames_per_second);
    const std::int64_t end = pre_skip + static_cast<std::int64_t>(samples.size()) * to_granules;
    std::vector<opus_int16> block(frame);
    std::array<unsigned char, max_packet_bytes> packet{};
    // Rounds up, so 1000 samples in blocks of 320 make 4 packets. Empty input still makes one
    // packet, which carries the end-of-stream flag.
    std::size_t packets = std::max<std::size_t>(1, (samples.size() + frame - 1) / frame);
    for (std::size_t i = 0; i < packets; ++i) {
        // Clears the previous block first: with 1000 samples the fourth packet copies only 40, and
        // the other 280 would otherwise repeat old sound.
        std::ranges::fill(block, 0);
        auto from = samples.subspan(std::min(samples.size(), i * frame));
        std::copy_n(from.begin(), std::min(frame, from.size()), block.begin());
        opus_int32 size =
            opus_encode(encoder.get(), block.data(), static_cast<int>(frame), packet.data(), packet.size());
        // A negative size is an Opus error code; the pages written so far are dropped with the
        // writer.
        if (size < 0)
            return std::unexpected(std::string("the recording could not be encoded: ") + opus_strerror(size));
        bool last = i + 1 == packets;
        std::int64_t granule = last ? end : pre_skip + static_cast<std::int64_t>((i + 1) * frame) * to_granules;
        ogg.audio(packet.data(), static_cast<std::size_t>(size), granule, last);
    }
    return ogg.take();
}

}  // namespace ogg_opus
