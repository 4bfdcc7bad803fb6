// The texture header check on arbitrary bytes (as a .tga name too, the one format told by its
// name): it must stay inside the data, and what it accepts has a size within the limits.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "io/image_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"t.png", "t.tga"}) {
        const io::ImageHeader header = io::readImageHeader(bytes, name);
        if (!io::imageRefusal(header).empty()) continue;
        if (!io::isDecodedFormat(header.format) || header.width <= 0 || header.height <= 0 ||
            header.width > io::kMaxImageSide || header.height > io::kMaxImageSide ||
            header.width * header.height > io::kMaxImagePixels)
            std::abort();
    }
    return 0;
}
