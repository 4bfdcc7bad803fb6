/*
 * Tells an image's format and declared size from its leading bytes and decides whether it may be
 * decoded. openImageFile opens the path, gives readImageHeader a callback that reads from the
 * descriptor, and passes the resulting header to imageRefusal. An empty refusal hands the
 * descriptor to the returned ImageFile, which closes it when destroyed; otherwise the ImageFile
 * carries the reason and no descriptor. Sizes are kept in 64 bits, and a size that cannot be found
 * stays 0, which imageRefusal turns down.
 */
#include "io/image_header.h"

#include "io/file_read.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace io {

namespace {

uint32_t be16(const unsigned char* p) {
    return uint32_t(p[0]) << 8 | p[1];
}
uint32_t be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint32_t le16(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool endsWithTga(std::string_view path) {
    if (path.size() < 4) return false;
    std::string_view ext = path.substr(path.size() - 4);
    // Setting bit 0x20 folds ASCII capitals to small letters: 'T' (0x54) becomes 't' (0x74), so
    // ".TGA" matches too.
    return ext[0] == '.' && (ext[1] | 0x20) == 't' && (ext[2] | 0x20) == 'g' && (ext[3] | 0x20) == 'a';
}

// SOF markers carry the frame size; DHT (C4), JPG (C8) and DAC (CC) share the range but do not.
bool isStartOfFrame(unsigned marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the JPEG segments from the start of image to the first frame header.
void readJpegSize(const ReadAt& read, ImageHeader& header) {
    // Skips the FF D8 that the caller has already matched.
    uint64_t at = 2;
    // Every step moves forward by at least two bytes; the walk ends at the end of the data.
    for (int segments = 0; segments < 100000; ++segments) {
        unsigned char m[2];
        if (read(at, reinterpret_cast<char*>(m), 2) != 2) return;
        if (m[0] != 0xFF) return;
        if (m[1] == 0xFF) { // fill byte
            // Moves on by one byte only, since the second FF may itself begin the marker: in FF FF
            // C0 the next read sees FF C0.
            at += 1;
            continue;
        }
        const unsigned marker = m[1];
        at += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue; // no length
        if (marker == 0xD9 || marker == 0xDA) return; // end of image, start of scan: no frame header
        unsigned char seg[7];
        // A frame header's first seven bytes are the length (2), sample precision (1), height (2)
        // and width (2); of other segments just the length is needed.
        const size_t got = read(at, reinterpret_cast<char*>(seg), isStartOfFrame(marker) ? 7 : 2);
        if (got < 2) return;
        const uint32_t length = be16(seg);
        // The length counts its own two bytes, so a smaller value cannot be right.
        if (length < 2) return;
        if (isStartOfFrame(marker)) {
            if (got < 7) return;
            header.height = be16(seg + 3);
            header.width = be16(seg + 5);
            return;
        }
        // at is already past the marker, so this lands on the next one: a marker at 2 puts at on
        // 4, and a length of 16 leads to 20.
        at += length;
    }
}

bool hasByteAt(const ReadAt& read, uint64_t offset) {
    char byte = 0;
    return read(offset, &byte, 1) == 1;
}

} // namespace

const char* imageFormatName(ImageFormat format) {
    switch (format) {
    case ImageFormat::png:
        return "PNG";
    case ImageFormat::jpeg:
        return "JPEG";
    case ImageFormat::bmp:
        return "BMP";
    case ImageFormat::tga:
        return "TGA";
    case ImageFormat::dds:
        return "DDS";
    case ImageFormat::pvr:
        return "PVR";
    case ImageFormat::gif:
        return "GIF";
    case ImageFormat::svg:
        return "SVG";
    case ImageFormat::unknown:
        break;
    }
    return "unknown";
}

bool isDecodedFormat(ImageFormat format) {
    return format == ImageFormat::png || format == ImageFormat::jpeg || format == ImageFormat::bmp ||
           format == ImageFormat::tga;
}

// The signatures are tried first, then the TGA fields, and leading text last. Each branch checks n
// before it relies on the bytes it reads, so a short file falls through to a later test or stays
// unknown.
ImageHeader readImageHeader(const ReadAt& read, std::string_view path) {
    ImageHeader header;
    unsigned char h[52] = {};
    const size_t n = read(0, reinterpret_cast<char*>(h), sizeof h);
    if (n >= 24 && std::memcmp(h, "\x89PNG\r\n\x1A\n", 8) == 0) {
        header.format = ImageFormat::png;
        // The first chunk's type follows the 8-byte signature and the chunk's 4-byte length. With
        // another chunk first the format is still PNG, but the size stays 0.
        if (std::memcmp(h + 12, "IHDR", 4) == 0) {
            header.width = be32(h + 16);
            header.height = be32(h + 20);
        }
    } else if (n >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) {
        header.format = ImageFormat::jpeg;
        readJpegSize(read, header);
    } else if (n >= 26 && h[0] == 'B' && h[1] == 'M') {
        header.format = ImageFormat::bmp;
        // The size of the information header tells its layout; a value that is neither 12 nor at
        // least 40 leaves the picture size at 0.
        const uint32_t dib = le32(h + 14);
        if (dib == 12) { // OS/2 core header: 16-bit sizes
            header.width = le16(h + 18);
            header.height = le16(h + 20);
        } else if (dib >= 40 && n >= 26) {
            // A negative height means rows top to bottom.
            header.width = int32_t(le32(h + 18));
            // Widened to 64 bits before the sign is changed, so -2147483648 becomes 2147483648
            // instead of overflowing. A negative width is kept and refused later.
            const int64_t height = int32_t(le32(h + 22));
            header.height = height < 0 ? -height : height;
        }
    } else if (n >= 20 && std::memcmp(h, "DDS ", 4) == 0 && le32(h + 4) == 124 && hasByteAt(read, 127)) {
        header.format = ImageFormat::dds;
        header.height = le32(h + 12);
        header.width = le32(h + 16);
    } else if (n == sizeof h && le32(h) == 0x03525650) { // "PVR\3": version 3, 52 bytes
        header.format = ImageFormat::pvr;
        header.height = le32(h + 24);
        header.width = le32(h + 28);
    } else if (n == sizeof h && le32(h) == 52 && std::memcmp(h + 44, "PVR!", 4) == 0) { // version 2
        header.format = ImageFormat::pvr;
        header.height = le32(h + 4);
        header.width = le32(h + 8);
    } else if (n >= 10 && (std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0)) {
        header.format = ImageFormat::gif;
        header.width = le16(h + 6);
        header.height = le16(h + 8);
    } else if (endsWithTga(path) && n >= 18) {
        // No signature: a colour map type of 0 or 1, a known image type and pixel depth.
        const unsigned mapType = h[1], type = h[2], depth = h[16];
        const bool knownType = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
        const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
        // A .tga file that fails this stays unknown; the text test below is not tried on it.
        if (mapType <= 1 && knownType && knownDepth) {
            header.format = ImageFormat::tga;
            header.width = le16(h + 12);
            header.height = le16(h + 14);
        }
    } else {
        // XML text (optionally after a byte-order mark and blanks): a vector image.
        size_t i = n >= 3 && h[0] == 0xEF && h[1] == 0xBB && h[2] == 0xBF ? 3 : 0;
        while (i < n && (h[i] == ' ' || h[i] == '\t' || h[i] == '\r' || h[i] == '\n')) ++i;
        // No element name is looked at, so any text whose first non-blank character is '<' counts,
        // provided it lies within the bytes read into h.
        if (i < n && h[i] == '<') header.format = ImageFormat::svg;
    }
    return header;
}

ImageHeader readImageHeader(std::string_view bytes, std::string_view path) {
    return readImageHeader(
        [bytes](uint64_t offset, char* data, size_t size) -> size_t {
            // Must come before the subtraction below, which would wrap round for an offset past
            // the end. With 60 bytes, an offset of 50 and a size of 52, 10 bytes are copied.
            if (offset >= bytes.size()) return 0;
            const size_t n = std::min<uint64_t>(size, bytes.size() - offset);
            std::memcpy(data, bytes.data() + offset, n);
            return n;
        },
        path);
}

std::string imageRefusal(const ImageHeader& header) {
    if (header.format == ImageFormat::unknown)
        return "not an image of a format that is read (PNG, JPEG, BMP or TGA)";
    if (!isDecodedFormat(header.format))
        return std::string(imageFormatName(header.format)) +
               " images are not read as textures (PNG, JPEG, BMP and TGA are)";
    if (header.width <= 0 || header.height <= 0)
        return std::string("the ") + imageFormatName(header.format) + " header gives no picture size";
    // The sides are tested first, which keeps the product small enough not to overflow. 16384x4096
    // is exactly the pixel limit and passes; 16384x4097 does not.
    if (header.width <= kMaxImageSide && header.height <= kMaxImageSide &&
        header.width * header.height <= kMaxImagePixels)
        return {};
    return "the image is " + std::to_string(header.width) + "x" + std::to_string(header.height) +
           " pixels, more than the " + std::to_string(kMaxImageSide) + " pixels a side and " +
           std::to_string(kMaxImagePixels / (1024 * 1024)) + " M pixels a texture may have";
}

ImageFile::ImageFile(ImageFile&& other) noexcept
    : fd(other.fd), header(other.header), error(std::move(other.error)) {
    // Leaves one owner, so the descriptor is closed once.
    other.fd = -1;
}

ImageFile& ImageFile::operator=(ImageFile&& other) noexcept {
    // Without this test, moving an object onto itself would close the descriptor it goes on
    // holding.
    if (this != &other) {
        if (fd >= 0) ::close(fd);
        fd = other.fd;
        header = other.header;
        error = std::move(other.error);
        other.fd = -1;
    }
    return *this;
}

ImageFile::~ImageFile() {
    if (fd >= 0) ::close(fd);
}

ImageFile openImageFile(const std::string& path) {
    ImageFile image;
    FileBytes failure;
    const int fd = openRegularFile(path, failure);
    if (fd < 0) {
        image.error = failure.error;
        return image;
    }
    image.header = readImageHeader(
        [fd](uint64_t offset, char* data, size_t size) { return readAt(fd, offset, data, size); }, path);
    image.error = imageRefusal(image.header);
    if (!image.error.empty()) {
        ::close(fd);
        return image;
    }
    // Set only after the header has passed, so ok() is false on every earlier return.
    image.fd = fd;
    return image;
}

} // namespace io
