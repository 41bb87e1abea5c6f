/*
 * Checks the arithmetic that places the quick window: a saved rectangle is validated, matched to a
 * monitor and fitted to it, or a default place is computed instead; the rest covers rounding to
 * pixels and testing the cursor against hit regions. Units matter throughout. Monitor bounds,
 * saved rectangles and the cursor are physical, hit regions and the least side of 180 are logical
 * and multiplied by the scale, and default_placement() answers in logical units.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quick_window/geometry.hpp"

namespace {

using platform::Monitor;
using platform::Rect;
using records::QuickGeometry;
using namespace quick_window;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(QuickGeometry, ValidityNeedsFiniteValuesAndPositiveSize)
{
    EXPECT_TRUE(is_valid({0, 0, 1, 1}));
    EXPECT_TRUE(is_valid({-500, -20, 400, 600}));
    // NaN compares false with everything, so a test such as "width <= 0" would not catch it;
    // finiteness needs its own check.
    for (QuickGeometry bad : {QuickGeometry{nan, 0, 1, 1}, QuickGeometry{0, inf, 1, 1}, QuickGeometry{0, 0, 0, 1},
                              QuickGeometry{0, 0, 1, -1}, QuickGeometry{0, 0, inf, 1}, QuickGeometry{0, 0, 1, nan}})
        EXPECT_FALSE(is_valid(bad)) << bad.x << " " << bad.y << " " << bad.width << " " << bad.height;
}

TEST(QuickGeometry, MonitorWithTheLargestOverlapWinsAndTheLaterOnATie)
{
    const std::vector<Monitor> monitors = {
        {{0, 0, 1920, 1080}, 1}, {{1920, 0, 1920, 1080}, 1}, {{0, 1080, 1920, 1080}, 1}};
    struct Case {
        QuickGeometry saved;
        std::optional<std::size_t> expected;
    };
    // The expected value is an index into monitors. Any overlap is enough, even half a pixel, and
    // nullopt tells the caller that the saved place cannot be used.
    const Case cases[] = {
        {{100, 100, 400, 600}, 0},
        {{1800, 100, 400, 600}, 1},  // 120 on the first, 280 on the second
        {{1720, 100, 400, 600}, 1},  // 200 and 200: the later one
        {{100, 900, 400, 600}, 2},  // 180 high on the first, 420 on the third
        {{5000, 5000, 400, 600}, std::nullopt},
        {{1920, 0, 0.5, 0.5}, 1},
        {{-400, 0, 400, 600}, std::nullopt},  // touching an edge is no overlap
    };
    for (const auto& c : cases)
        EXPECT_EQ(monitor_for(c.saved, monitors), c.expected) << c.saved.x << "," << c.saved.y;
}

TEST(QuickGeometry, SavedRectangleIsFittedToItsMonitor)
{
    const Monitor screen{{0, 0, 1920, 1080}, 1};
    const Monitor scaled{{1920, 0, 2880, 1620}, 1.5};
    const Monitor tiny{{0, 0, 150, 100}, 1};
    struct Case {
        QuickGeometry saved;
        Monitor monitor;
        Rect expected;
    };
    // The size is settled first, then the position is moved so that the far edges fit. On the
    // scaled monitor the right edge is 1920 + 2880 = 4800, so a width of 500 at x 4700 moves to
    // 4300, and a height of 500 at y 1500 moves to 1620 - 500 = 1120.
    const Case cases[] = {
        {{100, 200, 470, 620}, screen, {100, 200, 470, 620}},
        {{-50, 900, 470, 620}, screen, {0, 460, 470, 620}},  // moved inside
        {{100, 100, 4000, 3000}, screen, {0, 0, 1920, 1080}},  // shrunk to the monitor
        {{100, 100, 50, 20}, screen, {100, 100, 180, 180}},  // enlarged to 180
        {{2000, 100, 100, 100}, scaled, {2000, 100, 270, 270}},  // 180 logical at 150 %
        {{4700, 1500, 500, 500}, scaled, {4300, 1120, 500, 500}},
        {{10, 10, 50, 50}, tiny, {0, 0, 150, 100}},  // the monitor is smaller than 180
    };
    for (const auto& c : cases)
        EXPECT_EQ(fit_to_monitor(c.saved, c.monitor), c.expected) << c.saved.x;
}

TEST(QuickGeometry, DefaultPlacementIsCentredNearTheBottom)
{
    struct Case {
        Monitor monitor;
        Rect expected;
    };
    // Centred across: (1920 - 470) / 2 = 725. Down, 64 stay free below: 1080 - 620 - 64 = 396. The
    // 3840 by 2160 monitor at scale 2 is 1920 by 1080 logical, hence the same answer as the first.
    // The narrow one gives 480 - 96 = 384 wide, at (480 - 384) / 2 = 48.
    const Case cases[] = {
        {{{0, 0, 1920, 1080}, 1}, {725, 396, 470, 620}},
        {{{1920, 0, 1920, 1080}, 1}, {2645, 396, 470, 620}},
        {{{0, 0, 3840, 2160}, 2}, {725, 396, 470, 620}},
        {{{0, 0, 480, 900}, 1}, {48, 216, 384, 620}},  // narrow: the width less 96
    };
    for (const auto& c : cases)
        EXPECT_EQ(default_placement(c.monitor), c.expected) << c.monitor.bounds.width;
}

TEST(QuickGeometry, PixelsRoundHalfAwayFromZeroAndSaturate)
{
    struct Case {
        Rect rect;
        PixelRect expected;
    };
    // Positions saturate to the range of int and sizes to that of a 32-bit unsigned, so a width of
    // 5e9 becomes 4294967295 and a height of -5 becomes 0. NaN becomes 0 in both.
    const Case cases[] = {
        {{10.5, -10.5, 99.5, 0.4}, {11, -11, 100, 0}},
        {{nan, 1e12, nan, -5}, {0, std::numeric_limits<int>::max(), 0, 0}},
        {{-1e12, 2.4999, 5e9, 4294967295.4}, {std::numeric_limits<int>::min(), 2, 4294967295u, 4294967295u}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(to_pixels(c.rect), c.expected);
}

TEST(QuickGeometry, HitRegionsDecideWhereTheWindowTakesTheMouse)
{
    const std::vector<records::HitRect> one = {{0, 0, 100, 40}};
    const Rect window{500, 300, 470, 620};
    struct Case {
        std::vector<records::HitRect> regions;
        platform::Point cursor;
        double scale;
        bool inside;
    };
    // Regions are relative to the window's corner. At 150 % a width of 100 reaches 150 physical
    // pixels, so x 650 is inside and 651 is not. In the last case the cursor is 205 from the
    // corner both ways, which only the second region covers.
    const Case cases[] = {
        {one, {550, 320}, 1, true},
        {one, {650, 320}, 1, false},
        {one, {600, 340}, 1, true},  // the far corner: edges count as inside
        {one, {600.5, 340}, 1, false},
        {one, {499, 300}, 1, false},
        {{}, {5000, 5000}, 1, true},  // no regions: the whole window takes clicks
        {one, {500 + 150, 300 + 60}, 1.5, true},  // 100 × 40 logical at 150 %
        {one, {500 + 151, 300 + 30}, 1.5, false},
        {{{0, 0, 10, 10}, {200, 200, 10, 10}}, {705, 505}, 1, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cursor_in_hit_regions(c.regions, c.cursor, window, c.scale), c.inside)
            << c.cursor.x << "," << c.cursor.y;
}

}  // namespace
