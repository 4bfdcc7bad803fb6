// Comparing a picture with its reviewed baseline: tests/e2e/baselines/<name>.png. Mesa's software
// renderer draws the same pixels on every machine, so a picture matches when no more than a few
// pixels differ by more than a small amount in a channel; areas that hold changing text (a frame
// rate) are left out of both. On a difference the test fails with the count and the place, and
// build/screenshots/ gets <name>_actual.png and <name>_diff.png (differing pixels red over the
// dimmed baseline).
//
// After a reviewed change of what the picture shows, record the new baseline with
//   VARNHOLT_UPDATE_BASELINES=1 ctest --test-dir build -R <test>
// look at the PNG and commit it with the change.
#pragma once

#include "io/image_decode.h"
#include "platform/gui.h"
#include "platform/screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace testbaseline {

struct Tolerance {
    int channel = 24;             // a pixel differs when a channel differs by more than this
    double pixelFraction = 0.002; // the share of differing pixels a picture may have
};

inline std::string baselinePath(const std::string& name) {
    return std::string(VARNHOLT_SOURCE_DIR) + "/tests/e2e/baselines/" + name + ".png";
}

// The part of the picture inside r (clipped to the picture).
inline platform::Image crop(const platform::Image& img, platform::Rect r) {
    const int x0 = std::clamp(int(r.x), 0, img.width), y0 = std::clamp(int(r.y), 0, img.height);
    const int x1 = std::clamp(int(r.x + r.w), x0, img.width), y1 = std::clamp(int(r.y + r.h), y0, img.height);
    platform::Image out;
    out.width = x1 - x0;
    out.height = y1 - y0;
    out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
    for (int y = y0; y < y1; ++y)
        std::copy_n(img.rgba.begin() + (ptrdiff_t(y) * img.width + x0) * 4, size_t(out.width) * 4,
                    out.rgba.begin() + ptrdiff_t(y - y0) * out.width * 4);
    return out;
}

// Fills the areas (picture coordinates) with mid grey.
inline void blank(platform::Image& img, const std::vector<platform::Rect>& areas) {
    for (const platform::Rect& a : areas)
        for (int y = std::max(0, int(a.y)); y < std::min(img.height, int(a.y + a.h)); ++y)
            for (int x = std::max(0, int(a.x)); x < std::min(img.width, int(a.x + a.w)); ++x)
                std::fill_n(img.rgba.begin() + (ptrdiff_t(y) * img.width + x) * 4, 4, uint8_t(128));
}

inline std::string screenshotFile(const std::string& name) {
    return std::string(VARNHOLT_BINARY_DIR) + "/screenshots/" + name + ".png";
}

// Whether picture (with `ignored` blanked) matches the baseline `name` within the tolerance.
inline ::testing::AssertionResult matchesBaseline(platform::Image picture, const std::string& name,
                                                  const std::vector<platform::Rect>& ignored = {},
                                                  Tolerance tolerance = {}) {
    blank(picture, ignored);
    const std::string path = baselinePath(name);
    const std::string refresh = "VARNHOLT_UPDATE_BASELINES=1 ctest --test-dir build -R <this test>";
    if (const char* update = std::getenv("VARNHOLT_UPDATE_BASELINES"); update && *update == '1') {
        std::string error;
        if (!platform::writePng(path, picture, &error))
            return ::testing::AssertionFailure() << "cannot record " << path << ": " << error;
        return ::testing::AssertionSuccess() << "recorded " << path;
    }
    io::DecodedImage base;
    std::string reason;
    if (!std::filesystem::exists(path) || !io::decodeImageFile(path, 0, base, reason)) {
        platform::writePng(screenshotFile(name + "_actual"), picture);
        return ::testing::AssertionFailure()
               << "no baseline " << path << " (" << reason << "): look at "
               << screenshotFile(name + "_actual") << " and record it with " << refresh;
    }
    if (base.width != picture.width || base.height != picture.height) {
        platform::writePng(screenshotFile(name + "_actual"), picture);
        return ::testing::AssertionFailure() << name << " is " << picture.width << "x" << picture.height
                                             << ", its baseline " << base.width << "x" << base.height;
    }
    platform::Image diff;
    diff.width = picture.width;
    diff.height = picture.height;
    diff.rgba.resize(picture.rgba.size());
    size_t differing = 0;
    int firstX = -1, firstY = -1;
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        int most = 0;
        for (size_t c = 0; c < 3; ++c)
            most = std::max(most, std::abs(int(picture.rgba[i + c]) - int(base.rgba[i + c])));
        const bool differs = most > tolerance.channel;
        if (differs && differing++ == 0) {
            firstX = int(i / 4) % picture.width;
            firstY = int(i / 4) / picture.width;
        }
        for (size_t c = 0; c < 3; ++c)
            diff.rgba[i + c] = differs ? (c == 0 ? 255 : 0) : uint8_t(base.rgba[i + c] / 3);
        diff.rgba[i + 3] = 255;
    }
    const size_t pixels = size_t(picture.width) * size_t(picture.height);
    if (double(differing) <= tolerance.pixelFraction * double(pixels)) return ::testing::AssertionSuccess();
    platform::writePng(screenshotFile(name + "_actual"), picture);
    platform::writePng(screenshotFile(name + "_diff"), diff);
    return ::testing::AssertionFailure()
           << name << ": " << differing << " of " << pixels << " pixels differ from " << path
           << " by more than " << tolerance.channel << " (first at " << firstX << "," << firstY << "); see "
           << screenshotFile(name + "_actual") << " and " << screenshotFile(name + "_diff")
           << ". After reviewing a wanted change, record it with " << refresh;
}

} // namespace testbaseline
