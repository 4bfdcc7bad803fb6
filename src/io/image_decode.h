// Decoding a checked texture image (io::openImageFile) to RGBA8, optionally reduced to a largest
// side while it is decoded, for pictures that need no more (a thumbnail): PNG rows are averaged
// into the smaller picture as they are inflated and a JPEG is decoded at 1/2, 1/4 or 1/8 of its
// size first, so the full-size picture is never held. Pictures that are not reduced are decoded
// with stb_image as before, so their pixels do not change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/image_header.h"

namespace io {

struct DecodedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // rows top to bottom, 4 bytes a pixel
};

// Decodes image (consumed: its descriptor is read from the start). maxSide > 0: a picture with a
// side longer than maxSide is reduced by a whole factor (each pixel the mean of a square of
// pixels) until both sides are at most maxSide. False with the decoder's reason on failure.
bool decodeImage(ImageFile& image, int maxSide, DecodedImage& out, std::string& reason);

// Opens, checks and decodes in one; the reason says which step refused.
bool decodeImageFile(const std::string& path, int maxSide, DecodedImage& out, std::string& reason);

// The whole factor decodeImage reduces a width x height picture by for maxSide (1: not reduced).
int reductionFactor(int64_t width, int64_t height, int maxSide);

} // namespace io
