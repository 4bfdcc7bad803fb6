// Texture images checked before any pixel is decoded: the file is opened without blocking (only
// a regular file), its format is told from its first bytes, and the picture size its header
// declares is bounded, so a small file declaring a huge picture, a vector image or a device costs
// nothing. The decoded formats are those Metasequoia users texture with: PNG, JPEG, BMP and TGA.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace io {

// No GPU we draw on takes a side longer than this, and the engine's textures stay far below it.
inline constexpr int kMaxImageSide = 16384;
// 64 M pixels: 256 MiB once decoded to RGBA.
inline constexpr int64_t kMaxImagePixels = int64_t(8192) * 8192;

enum class ImageFormat { unknown, png, jpeg, bmp, tga, dds, pvr, gif, svg };

// "PNG", "JPEG", ... for messages.
const char* imageFormatName(ImageFormat format);
// PNG, JPEG, BMP and TGA are decoded; the others are recognised only to say so (DDS and PVR, which
// the engine loads, to copy them as they are).
bool isDecodedFormat(ImageFormat format);

struct ImageHeader {
    ImageFormat format = ImageFormat::unknown;
    int64_t width = 0, height = 0; // as declared; 0 when the header does not say
};

// Reads up to size bytes at offset into data; returns how many it read (fewer at the end).
using ReadAt = std::function<size_t(uint64_t offset, char* data, size_t size)>;

// The format and declared size of the image that read gives the bytes of. path is used only for
// its extension: TGA has no signature, so a .tga file's header fields are checked instead. DDS
// and PVR count only with their whole fixed header (128 and 52 bytes) and its size field right.
ImageHeader readImageHeader(const ReadAt& read, std::string_view path);
ImageHeader readImageHeader(std::string_view bytes, std::string_view path);

// Why an image with this header is not decoded ("" when it is): a format that is not decoded,
// a size the header does not give, or one past the limits (naming the size and the limits).
std::string imageRefusal(const ImageHeader& header);

// An image file opened for decoding: the descriptor (owned, positioned at the start) and header.
struct ImageFile {
    int fd = -1;
    ImageHeader header;
    std::string error; // why it is not decoded: the file's problem or imageRefusal; "" when fd is open

    ImageFile() = default;
    ImageFile(ImageFile&& other) noexcept;
    ImageFile& operator=(ImageFile&& other) noexcept;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;
    ~ImageFile();
    bool ok() const { return fd >= 0; }
};

// Opens the image at path (openRegularFile), reads and checks its header. On any refusal the
// file is closed and error says why.
ImageFile openImageFile(const std::string& path);

} // namespace io
