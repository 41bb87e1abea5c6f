// Encoded recordings read back with libogg and libopus, as a transcription service would.
#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <opus.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ogg_opus/ogg_opus.hpp"

namespace {

// Packets are in stream order, headers included, with one granule position for each page. The
// ended flag is set once a page carries the end-of-stream mark.
struct Decoded {
    std::vector<std::string> packets;
    std::vector<std::int64_t> page_granules;
    bool ended = false;
};

// Hands the whole file to libogg at once, then takes pages until none is left. A damaged stretch
// also ends the loop, because pageout then returns −1, so lost data shows up as missing packets.
Decoded read_ogg(const std::string& file)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
    std::copy(file.begin(), file.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(file.size()));
    Decoded decoded;
    ogg_stream_state stream;
    bool started = false;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        // A stream state needs the serial number, which is known only once the first page has been
        // read.
        if (!started) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            started = true;
        }
        ogg_stream_pagein(&stream, &page);
        decoded.page_granules.push_back(ogg_page_granulepos(&page));
        decoded.ended = decoded.ended || ogg_page_eos(&page);
        ogg_packet packet;
        // The packet points into libogg's own buffer, which the next page may overwrite, so the
        // bytes are copied out here.
        while (ogg_stream_packetout(&stream, &packet) == 1)
            decoded.packets.emplace_back(reinterpret_cast<const char*>(packet.packet), packet.bytes);
    }
    // Without a page the stream state was never initialised and must not be cleared.
    if (started)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return decoded;
}

std::vector<std::int16_t> tone(int rate, double seconds)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 440 * i / rate));
    return samples;
}

TEST(OggOpus, ARecordingDecodesToItsOwnLengthAndSound)
{
    constexpr int rate = 24000;
    // 24240 samples, or 50.5 packets of 480, so the encoder has to pad the last one.
    auto samples = tone(rate, 1.01);  // not a whole number of 20 ms packets
    auto file = ogg_opus::encode_ogg_opus(samples, rate);
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE(file->starts_with("OggS"));

    Decoded ogg = read_ogg(*file);
    ASSERT_GE(ogg.packets.size(), 3u);
    const std::string& head = ogg.packets[0];
    ASSERT_EQ(head.size(), 19u);
    EXPECT_TRUE(head.starts_with("OpusHead"));
    EXPECT_EQ(head[9], 1) << "mono";
    // Header numbers are little-endian. The casts keep a byte above 127 from being sign-extended
    // where char is signed.
    int pre_skip = static_cast<unsigned char>(head[10]) | static_cast<unsigned char>(head[11]) << 8;
    EXPECT_EQ(static_cast<unsigned char>(head[12]) | static_cast<unsigned char>(head[13]) << 8, rate);
    EXPECT_TRUE(ogg.packets[1].starts_with("OpusTags"));
    EXPECT_TRUE(ogg.ended);
    // Ogg Opus counts granules at 48 kHz whatever the input rate, so 24240 samples become 48480,
    // plus the pre-skip.
    ASSERT_EQ(ogg.page_granules.back(), pre_skip + static_cast<std::int64_t>(samples.size()) * 2)
        << "the last granule counts the samples at 48 kHz, the padding cut off";

    int error = 0;
    OpusDecoder* decoder = opus_decoder_create(48000, 1, &error);
    ASSERT_EQ(error, OPUS_OK);
    std::vector<opus_int16> out;
    // The first two packets are the headers and hold no audio.
    for (std::size_t i = 2; i < ogg.packets.size(); ++i) {
        // 5760 samples are 120 ms at 48 kHz, the longest an Opus packet can be.
        std::vector<opus_int16> frame(5760);
        int got = opus_decode(decoder, reinterpret_cast<const unsigned char*>(ogg.packets[i].data()),
                              static_cast<opus_int32>(ogg.packets[i].size()), frame.data(), 5760, 0);
        ASSERT_GT(got, 0);
        out.insert(out.end(), frame.begin(), frame.begin() + got);
    }
    opus_decoder_destroy(decoder);
    double energy = 0;
    for (std::size_t i = static_cast<std::size_t>(pre_skip); i < out.size(); ++i)
        energy += static_cast<double>(out[i]) * out[i];
    double rms = std::sqrt(energy / static_cast<double>(out.size() - static_cast<std::size_t>(pre_skip)));
    // A sine of amplitude 8000 has an RMS of about 5657. The wide tolerance allows for lossy
    // coding and for the padded tail, which is not cut off here.
    EXPECT_NEAR(rms, 8000 / std::numbers::sqrt2, 1500) << "the tone comes back at its loudness";
}

TEST(OggOpus, AnEmptyRecordingIsStillAWholeFileAndABadRateIsRefused)
{
    auto empty = ogg_opus::encode_ogg_opus({}, 24000);
    ASSERT_TRUE(empty) << empty.error();
    Decoded ogg = read_ogg(*empty);
    // Two headers and one audio packet, so even an empty recording has a packet to end the stream
    // on.
    EXPECT_EQ(ogg.packets.size(), 3u);
    EXPECT_TRUE(ogg.ended);

    // Opus takes 8, 12, 16, 24 or 48 kHz, so 44100 is refused.
    auto refused = ogg_opus::encode_ogg_opus(tone(44100, 0.1), 44100);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("the recording could not be encoded")) << refused.error();
}

}  // namespace
