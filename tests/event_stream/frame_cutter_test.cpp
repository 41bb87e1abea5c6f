/*
 * Feeds event-stream bytes to a cutter in chosen pieces and checks which frames and texts come
 * out, and how many bytes may wait for a separator. The table test goes through cut(), which
 * appends a piece and then takes frames until there are none, so a split separator counts as soon
 * as it is complete. The cap test drives its cutters by hand, asking over_limit() after the
 * finished frames are taken.
 */
#include "event_stream/frame_cutter.hpp"

#include <gtest/gtest.h>

namespace {

using event_stream::frame_event_texts;
using event_stream::FrameCutter;

// Every event text of a body fed in the given pieces, frame by frame.
std::vector<std::vector<std::string>> cut(const std::vector<std::string>& pieces)
{
    FrameCutter cutter;
    std::vector<std::vector<std::string>> frames;
    for (const auto& piece : pieces) {
        cutter.append(piece);
        while (auto frame = cutter.next_frame()) {
            std::vector<std::string> texts;
            // Copied into strings of their own, since the frame is gone after this round.
            for (auto text : frame_event_texts(*frame))
                texts.emplace_back(text);
            frames.push_back(std::move(texts));
        }
        EXPECT_FALSE(cutter.over_limit());
    }
    return frames;
}

using Frames = std::vector<std::vector<std::string>>;

TEST(FrameCutterTest, CutsFramesAndKeepsOnlyDataLines)
{
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        Frames frames;
    };
    // An expected {{}} is one frame without texts, not the absence of frames. In the split
    // separator case, the second piece completes frame a, while b waits until the last line feed
    // arrives.
    const std::vector<Case> cases = {
        {"two line feeds", {"data: {\"a\":1}\n\n"}, {{R"({"a":1})"}}},
        {"CR LF pairs", {"data: a\r\n\r\ndata: b\r\n\r\n"}, {{"a"}, {"b"}}},
        {"both separators mixed", {"data: a\n\ndata: b\r\n\r\ndata: c\n\n"}, {{"a"}, {"b"}, {"c"}}},
        {"separator split across pieces", {"data: a\n", "\ndata: b\r\n\r", "\n"}, {{"a"}, {"b"}}},
        {"frame split in many pieces", {"da", "ta", ": ", "x", "\n", "\n"}, {{"x"}}},
        {"two data lines are two texts", {"data: a\ndata: b\n\n"}, {{"a", "b"}}},
        {"other fields ignored", {"event: delta\nid: 7\nretry: 10\n: comment\ndata: a\n\n"}, {{"a"}}},
        {"no space after the colon", {"data:a\n\n"}, {{"a"}}},
        {"capitals or a leading space do not count", {"DATA: a\n data: b\nData: c\n\n"}, {{}}},
        {"blank data line dropped", {"data:   \ndata:\n\n"}, {{}}},
        {"CR LF line ends inside a frame cut at two line feeds", {"data: a\r\ndata: b\r\n\n"}, {{"a", "b\r"}}},
        {"empty frame between separators", {"\n\ndata: a\n\n"}, {{}, {"a"}}},
        {"unterminated last frame waits", {"data: a\n\ndata: b\n"}, {{"a"}}},
        {"leading Unicode white space dropped", {"data:\u00a0\u2003a b \n\n"}, {{"a b "}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cut(c.pieces), c.frames) << c.name;
}

TEST(FrameCutterTest, PendingBytesAreCapped)
{
    FrameCutter cutter(16);
    // Exactly 16 bytes, which the cap still allows.
    cutter.append("data: 0123456789");
    EXPECT_FALSE(cutter.next_frame());
    EXPECT_FALSE(cutter.over_limit());
    cutter.append("a");  // 17 bytes wait for a separator
    EXPECT_FALSE(cutter.next_frame());
    EXPECT_TRUE(cutter.over_limit());

    // A frame that ends at the cap, with the next one's start in the same piece.
    FrameCutter at_cap(16);
    at_cap.append("data: 01234567");
    // 23 bytes are held for a moment. Taking the 14-byte frame and its 2-byte separator leaves the
    // 7 bytes of "data: 8".
    at_cap.append("\n\ndata: 8");
    EXPECT_EQ(at_cap.next_frame(), "data: 01234567");
    EXPECT_FALSE(at_cap.next_frame());
    EXPECT_FALSE(at_cap.over_limit());
    EXPECT_EQ(at_cap.pending(), 7u);

    // Handed-out frames do not count against the cap.
    FrameCutter steady(16);
    for (int i = 0; i < 100; ++i) {
        // Each frame takes 9 bytes with its separator, so counting just two of them would already
        // pass 16.
        steady.append("data: x\n\n");
        ASSERT_TRUE(steady.next_frame());
        ASSERT_FALSE(steady.over_limit());
    }
    EXPECT_EQ(steady.pending(), 0u);
}

}  // namespace
