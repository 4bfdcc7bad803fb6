#include "io/image_decode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

#include <jpeglib.h>
#include <png.h>
#include <stb_image.h>

namespace io {

namespace {

// Sums whole rows of a picture into rows reduced by factor, then writes their means. Rows are
// added byte by byte into per-column sums (a loop the compiler vectorises), and the columns of a
// band are collapsed only when the band is complete.
class RowReducer {
  public:
    // channels: 4 (RGBA rows) or 3 (RGB rows of an opaque picture).
    RowReducer(int width, int height, int factor, DecodedImage& out, int channels = 4)
        : width_(width), height_(height), factor_(factor), channels_(channels), out_(out) {
        out_.width = (width + factor - 1) / factor;
        out_.height = (height + factor - 1) / factor;
        out_.rgba.assign(size_t(out_.width) * size_t(out_.height) * 4, 255);
        columnSums_.assign(size_t(width) * size_t(channels), 0);
    }

    // One row of the full picture, top to bottom.
    void addRow(const uint8_t* row) {
        uint32_t* sums = columnSums_.data(); // at most 16384 rows of 255 a band: fits
        const size_t n = columnSums_.size();
        for (size_t i = 0; i < n; ++i) sums[i] += row[i];
        ++rowsInBand_;
        ++rows_;
        if (rowsInBand_ == factor_ || rows_ == height_) flush();
    }

  private:
    void flush() {
        uint8_t* dst = out_.rgba.data() + size_t(band_) * size_t(out_.width) * 4;
        for (int x = 0; x < out_.width; ++x) {
            const int first = x * factor_, end = std::min(width_, first + factor_);
            const uint64_t count = uint64_t(end - first) * uint64_t(rowsInBand_);
            const size_t step = size_t(channels_); // without alpha, it stays 255
            for (size_t c = 0; c < step; ++c) {
                uint64_t sum = 0;
                for (int column = first; column < end; ++column)
                    sum += columnSums_[size_t(column) * step + c];
                dst[size_t(x) * 4 + c] = uint8_t((sum + count / 2) / count);
            }
        }
        std::fill(columnSums_.begin(), columnSums_.end(), 0u);
        rowsInBand_ = 0;
        ++band_;
    }

    int width_, height_, factor_, channels_;
    DecodedImage& out_;
    std::vector<uint32_t> columnSums_;
    int rowsInBand_ = 0, rows_ = 0, band_ = 0;
};

void reduceRgba(const uint8_t* pixels, int width, int height, int factor, DecodedImage& out) {
    RowReducer reducer(width, height, factor, out);
    for (int y = 0; y < height; ++y) reducer.addRow(pixels + size_t(y) * size_t(width) * 4);
}

// A stdio stream over a duplicate of the descriptor, from its start; closed with fclose.
FILE* streamOf(const ImageFile& image) {
    if (::lseek(image.fd, 0, SEEK_SET) != 0) return nullptr;
    const int fd = ::dup(image.fd);
    if (fd < 0) return nullptr;
    FILE* f = ::fdopen(fd, "rb");
    if (!f) ::close(fd);
    return f;
}

bool decodeWithStb(FILE* f, int factor, DecodedImage& out, std::string& reason) {
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_file(f, &width, &height, &channels, 4);
    if (!pixels) {
        const char* why = stbi_failure_reason();
        reason = why ? why : "the image cannot be decoded";
        return false;
    }
    if (factor > 1) {
        reduceRgba(pixels, width, height, factor, out);
    } else {
        out.width = width;
        out.height = height;
        out.rgba.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
    }
    stbi_image_free(pixels);
    return true;
}

struct PngFailure {
    std::jmp_buf jump;
    char message[200] = "";
};

void pngError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message ? message : "PNG error");
    std::longjmp(failure->jump, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Everything the decoding touches lives outside the function that calls setjmp, so that a
// longjmp from libpng skips no destructor.
struct PngRead {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t> row;
    std::optional<RowReducer> reducer;
    DecodedImage* out = nullptr;
    int factor = 1;
    bool interlaced = false;
    ~PngRead() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Reads the header and, unless the picture is interlaced (its rows do not come in order), every
// row into the reducer. Returns 0, or 1 when libpng failed (failure says why).
int readPngRows(FILE* f, PngRead& r, PngFailure& failure) {
    if (setjmp(failure.jump)) return 1;
    png_init_io(r.png, f);
    // Damaged checksums are read past, as the whole-picture decoder does (and not computing the
    // zlib checksum saves a sixth of the time).
    png_set_crc_action(r.png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
    png_set_option(r.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(r.png, r.info);
    const png_uint_32 width = png_get_image_width(r.png, r.info),
                      height = png_get_image_height(r.png, r.info);
    r.interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
    if (r.interlaced) return 0;
    png_set_expand(r.png);
    png_set_strip_16(r.png);
    png_set_gray_to_rgb(r.png);
    png_read_update_info(r.png, r.info);
    // RGB or RGBA now; an opaque picture is summed as RGB (adding the alpha bytes costs a pass).
    const int channels = png_get_channels(r.png, r.info);
    if (channels != 3 && channels != 4) png_error(r.png, "unexpected channel count");
    r.row.resize(size_t(width) * size_t(channels));
    r.reducer.emplace(int(width), int(height), r.factor, *r.out, channels);
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(r.png, r.row.data(), nullptr);
        r.reducer->addRow(r.row.data());
    }
    return 0;
}

bool decodePngReduced(const ImageFile& image, int factor, DecodedImage& out, std::string& reason) {
    FILE* f = streamOf(image);
    if (!f) {
        reason = "the image cannot be read";
        return false;
    }
    PngFailure failure;
    bool ok = false;
    {
        PngRead r;
        r.out = &out;
        r.factor = factor;
        r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, pngError, pngWarning);
        if (r.png) r.info = png_create_info_struct(r.png);
        if (!r.png || !r.info) {
            reason = "out of memory";
        } else if (readPngRows(f, r, failure) != 0) {
            reason = failure.message;
        } else if (r.interlaced) {
            // Rows of an interlaced picture come in seven passes: decoded whole, then reduced.
            std::rewind(f);
            ok = decodeWithStb(f, factor, out, reason);
        } else {
            ok = true;
        }
    }
    std::fclose(f);
    return ok;
}

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = "";
};

void jpegError(j_common_ptr cinfo) {
    auto* failure = reinterpret_cast<JpegFailure*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, failure->message);
    std::longjmp(failure->jump, 1);
}

void jpegMessage(j_common_ptr) {}

struct JpegRead {
    jpeg_decompress_struct cinfo{};
    bool created = false;
    std::vector<uint8_t> row;
    std::optional<RowReducer> reducer;
    DecodedImage* out = nullptr;
    int maxSide = 0;
    ~JpegRead() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

int readJpegRows(FILE* f, JpegRead& r, JpegFailure& failure) {
    if (setjmp(failure.jump)) return 1;
    jpeg_create_decompress(&r.cinfo);
    r.created = true;
    jpeg_stdio_src(&r.cinfo, f);
    jpeg_read_header(&r.cinfo, TRUE);
    // The largest of 1/8, 1/4, 1/2 that keeps the picture at least maxSide (when it was bigger).
    unsigned denom = 1;
    const int64_t side = std::max<int64_t>(r.cinfo.image_width, r.cinfo.image_height);
    while (denom < 8 && side / (denom * 2) >= r.maxSide) denom *= 2;
    r.cinfo.scale_num = 1;
    r.cinfo.scale_denom = denom;
    r.cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&r.cinfo);
    const int width = int(r.cinfo.output_width), height = int(r.cinfo.output_height);
    r.row.resize(size_t(width) * 3);
    r.reducer.emplace(width, height, reductionFactor(width, height, r.maxSide), *r.out, 3);
    while (r.cinfo.output_scanline < r.cinfo.output_height) {
        JSAMPROW rows[1] = {r.row.data()};
        if (jpeg_read_scanlines(&r.cinfo, rows, 1) != 1) break;
        r.reducer->addRow(r.row.data());
    }
    jpeg_finish_decompress(&r.cinfo);
    return 0;
}

bool decodeJpegReduced(const ImageFile& image, int maxSide, DecodedImage& out, std::string& reason) {
    FILE* f = streamOf(image);
    if (!f) {
        reason = "the image cannot be read";
        return false;
    }
    JpegFailure failure;
    bool ok = false;
    {
        JpegRead r;
        r.cinfo.err = jpeg_std_error(&failure.manager);
        failure.manager.error_exit = jpegError;
        failure.manager.output_message = jpegMessage;
        r.out = &out;
        r.maxSide = maxSide;
        if (readJpegRows(f, r, failure) != 0)
            reason = failure.message;
        else
            ok = true;
    }
    std::fclose(f);
    return ok;
}

} // namespace

int reductionFactor(int64_t width, int64_t height, int maxSide) {
    if (maxSide <= 0) return 1;
    const int64_t side = std::max(width, height);
    return int(std::max<int64_t>(1, (side + maxSide - 1) / maxSide));
}

bool decodeImage(ImageFile& image, int maxSide, DecodedImage& out, std::string& reason) {
    out = {};
    if (!image.ok()) {
        reason = image.error;
        return false;
    }
    const int factor = reductionFactor(image.header.width, image.header.height, maxSide);
    bool ok = false;
    if (factor > 1 && image.header.format == ImageFormat::png) {
        ok = decodePngReduced(image, factor, out, reason);
    } else if (factor > 1 && image.header.format == ImageFormat::jpeg) {
        ok = decodeJpegReduced(image, maxSide, out, reason);
    } else if (FILE* f = streamOf(image)) {
        ok = decodeWithStb(f, factor, out, reason);
        std::fclose(f);
    } else {
        reason = "the image cannot be read";
    }
    if (!ok) out = {};
    return ok;
}

bool decodeImageFile(const std::string& path, int maxSide, DecodedImage& out, std::string& reason) {
    ImageFile image = openImageFile(path);
    return decodeImage(image, maxSide, out, reason);
}

} // namespace io
