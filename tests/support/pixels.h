// Pixel counts over the window's pictures, for the tests that check what a frame shows: one
// place for the colour tests and the counting. Areas are x0 <= x < x1, y0 <= y < y1.
#pragma once

#include "platform/screenshot.h"

#include <cstdlib>

namespace testpixels {

// Pixels in the area for which test(pixel) holds.
template <class Test> int countPixels(const platform::Image& img, int x0, int y0, int x1, int y1, Test test) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += test(platform::pixelAt(img, x, y)) ? 1 : 0;
    return n;
}

inline int luminance(platform::Pixel p) {
    return (p.r * 299 + p.g * 587 + p.b * 114) / 1000;
}

// The colours the tests look for.
inline bool isTitleBlue(platform::Pixel p) { // ImGui's title bar, the colour every panel title has
    return p.b > 100 && p.b > p.r + 50;
}
inline bool isOrange(platform::Pixel p) { // the sample robot's body
    return p.r > 120 && p.r > p.g + 50 && p.g > p.b + 20;
}
inline bool isYellow(platform::Pixel p) { // the outline's selection
    return p.r > 140 && p.g > 110 && p.b < 70 && p.r - p.b > 100 && std::abs(p.r - p.g) < 60;
}
inline bool isAxisRed(platform::Pixel p) { // the grid's x axis
    return p.r > 150 && p.g < 60 && p.b < 60;
}

// Pixels of luminance minLum or more.
inline int brightPixels(const platform::Image& img, int x0, int y0, int x1, int y1, int minLum) {
    return countPixels(img, x0, y0, x1, y1, [&](platform::Pixel p) { return luminance(p) >= minLum; });
}
inline int orangePixels(const platform::Image& img, int x0, int y0, int x1, int y1) {
    return countPixels(img, x0, y0, x1, y1, isOrange);
}
inline int yellowPixels(const platform::Image& img, int x0, int y0, int x1, int y1) {
    return countPixels(img, x0, y0, x1, y1, isYellow);
}

// Pixels that differ clearly (by more than 60 over the three channels) between two pictures.
inline int changedPixels(const platform::Image& a, const platform::Image& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const platform::Pixel p = platform::pixelAt(a, x, y), q = platform::pixelAt(b, x, y);
            n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 60 ? 1 : 0;
        }
    return n;
}

} // namespace testpixels
