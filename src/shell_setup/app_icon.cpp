/*
 * Draws the icon by calculation instead of loading an image: a rounded square with a vertical
 * colour gradient and a white Z on it. `rounded_square` and `letter` each return a coverage from 0
 * to 1 for a point, and `draw` turns the first into alpha and the second into a blend towards
 * white.
 */
#include "shell_setup/app_icon.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace shell_setup {
namespace {

constexpr int side = 256;

struct Colour {
    double r, g, b;
};

// Coverage of a pixel by a rounded square, with one pixel of smoothing at the edge.
double rounded_square(double x, double y)
{
    constexpr double inset = 8, radius = 56;
    // The nearest point of the inner square from 64 to 192; the shape is everything within 56 of
    // it. At (24.5, 24.5) the distance is about 55.86, which gives a coverage of about 0.64.
    double cx = std::clamp(x, inset + radius, side - inset - radius);
    double cy = std::clamp(y, inset + radius, side - inset - radius);
    double distance = std::hypot(x - cx, y - cy);
    return std::clamp(radius - distance + 0.5, 0.0, 1.0);
}

double distance_to_segment(double px, double py, double ax, double ay, double bx, double by)
{
    double dx = bx - ax, dy = by - ay;
    // Position of the nearest point along the segment, 0 at a and 1 at b. The clamp gives strokes
    // round ends; a and b must differ, or this divides by zero.
    double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The letter Z as three strokes.
double letter(double x, double y)
{
    // Strokes are 28 pixels thick. Taking the smallest distance merges them at the shared corners
    // without seams.
    constexpr double half_width = 14;
    double d = std::min({distance_to_segment(x, y, 78, 80, 178, 80), distance_to_segment(x, y, 178, 80, 78, 176),
                         distance_to_segment(x, y, 78, 176, 178, 176)});
    return std::clamp(half_width - d + 0.5, 0.0, 1.0);
}

std::array<std::uint8_t, side * side * 4> draw()
{
    std::array<std::uint8_t, side * side * 4> pixels{};
    const Colour top{0.18, 0.55, 0.52}, bottom{0.20, 0.27, 0.60};
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            // Samples at pixel centres, which is what the 0.5 in the coverage formulas expects.
            double x = column + 0.5, y = row + 0.5, t = y / side;
            double fill = rounded_square(x, y), ink = letter(x, y);
            Colour base{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t};
            auto channel = [&](double value) {
                // Blends towards white: a value of 0.2 with ink 0.5 becomes 0.6, stored as 153.
                return static_cast<std::uint8_t>(std::lround((value * (1 - ink) + ink) * 255));
            };
            std::uint8_t* pixel = &pixels[(row * side + column) * 4];
            pixel[0] = channel(base.r);
            pixel[1] = channel(base.g);
            pixel[2] = channel(base.b);
            // Alpha comes from the square alone, as the letter lies wholly inside it; the colours
            // are not multiplied by it.
            pixel[3] = static_cast<std::uint8_t>(std::lround(fill * 255));
        }
    }
    return pixels;
}

}  // namespace

platform::IconImage application_icon()
{
    static const auto pixels = draw();
    return {side, side, pixels};
}

}  // namespace shell_setup
