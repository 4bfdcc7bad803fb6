#include "io/text_decode.h"

#include "io/parallel_for.h"
#include "io/utf.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace io {

namespace {

struct Utf8Scan {
    bool wellFormed = true; // passes the detection test
    bool valid = true;      // and is valid UTF-8 as well
    bool loneCr = false;    // holds a CR not followed by LF
};

bool hasByte(uint64_t w, uint64_t pattern) {
    uint64_t x = w ^ pattern;
    return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

// The first byte from p on that is not plain ASCII (0x80 or above) or is a carriage return not
// followed by a line feed; end when there is none. Sixteen bytes at a time where SSE2 is there,
// then eight.
const unsigned char* skipPlainAscii(const unsigned char* p, const unsigned char* end) {
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    while (end - p >= 17) { // the byte after the block is looked at too
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
        const unsigned crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        const unsigned lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(after, lf)));
        const unsigned stop = high | (crs & ~lfs);
        if (stop != 0) return p + __builtin_ctz(stop);
        p += 16;
    }
#endif
    while (end - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if ((w & 0x8080808080808080ull) != 0 || hasByte(w, 0x0D0D0D0D0D0D0D0Dull)) break;
        p += 8;
    }
    while (p < end && *p < 0x80 && !(*p == '\r' && (p + 1 == end || p[1] != '\n'))) ++p;
    return p;
}

// One pass over the sequences that start in [from, to) of s (the last may run on past to): the
// detection test, UTF-8 validity and lone carriage returns. Runs of plain ASCII are skipped in
// blocks.
Utf8Scan scanUtf8Range(std::string_view s, size_t from, size_t to) {
    Utf8Scan r;
    const auto* text = reinterpret_cast<const unsigned char*>(s.data());
    const auto* p = text + from;
    const auto* stop = text + to;
    const auto* end = text + s.size();
    while (p < stop) {
        // A carriage return just before stop is looked at again below, against the whole text.
        p = skipPlainAscii(p, stop);
        if (p == stop) break;
        unsigned c = *p;
        if (c < 0x80) {
            if (c == '\r' && (p + 1 == end || p[1] != '\n')) r.loneCr = true;
            ++p;
            continue;
        }
        size_t n;
        if (c >= 0xC2 && c <= 0xDF)
            n = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            n = 2;
        else if (c >= 0xF0 && c <= 0xF7)
            n = 3;
        else if (c >= 0xF8 && c <= 0xFB)
            n = 4;
        else if (c >= 0xFC && c <= 0xFD)
            n = 5;
        else {
            r.wellFormed = r.valid = false;
            return r;
        }
        if (static_cast<size_t>(end - p - 1) < n) {
            r.wellFormed = r.valid = false;
            return r;
        }
        for (size_t i = 1; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                r.wellFormed = r.valid = false;
                return r;
            }
        }
        if (r.valid && validUtf8SequenceLength(s, static_cast<size_t>(p - text)) != n + 1) r.valid = false;
        p += n + 1;
    }
    return r;
}

// The whole text; a large one in pieces on the cores. Each piece after the first starts at a plain
// ASCII byte, where one scan of the whole would start a sequence as well (a sequence running into
// it is ill-formed either way), so the pieces together find what one scan finds.
Utf8Scan scanUtf8(std::string_view s) {
    constexpr size_t kMinPieceBytes = size_t(1) << 20;
    const size_t pieces = std::min<size_t>(workerLimit({}), s.size() / kMinPieceBytes);
    if (pieces <= 1) return scanUtf8Range(s, 0, s.size());
    std::vector<size_t> cuts{0};
    for (size_t i = 1; i < pieces; ++i) {
        size_t cut = std::max(cuts.back(), s.size() / pieces * i);
        while (cut < s.size() && static_cast<unsigned char>(s[cut]) >= 0x80) ++cut;
        cuts.push_back(cut);
    }
    cuts.push_back(s.size());
    std::vector<Utf8Scan> scans(pieces);
    parallelFor(pieces, [&](size_t i, unsigned) { scans[i] = scanUtf8Range(s, cuts[i], cuts[i + 1]); });
    Utf8Scan r;
    for (const Utf8Scan& scan : scans) {
        r.wellFormed = r.wellFormed && scan.wellFormed;
        r.valid = r.valid && scan.valid;
        r.loneCr = r.loneCr || scan.loneCr;
    }
    if (!r.wellFormed) r.valid = false;
    return r;
}

// Copies well-formed bytes, replacing every sequence that is not valid UTF-8 by U+FFFD.
std::string sanitizeUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        size_t n = validUtf8SequenceLength(s, i);
        if (n > 0) {
            out.append(s.data() + i, n);
            i += n;
            continue;
        }
        // The detection test passed, so a lead byte and its continuation bytes follow.
        unsigned c = static_cast<unsigned char>(s[i]);
        size_t len = c >= 0xFC ? 6 : c >= 0xF8 ? 5 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        appendUtf8(out, replacementCharacter);
        i += std::min(len, s.size() - i);
    }
    return out;
}

std::string decodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a));
    }
    std::string out = utf16ToUtf8(units);
    if (bytes.size() % 2 != 0) appendUtf8(out, replacementCharacter); // a half code unit at the end
    return out;
}

// CP932 through glibc's iconv. A byte that does not start a mappable character becomes U+FFFD and
// decoding goes on with the next byte.
std::string decodeCp932(std::string_view bytes) {
    std::string out;
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No converter installed: keep ASCII, mark everything else as unreadable.
        for (char ch : bytes) {
            if (static_cast<unsigned char>(ch) < 0x80)
                out.push_back(ch);
            else
                appendUtf8(out, replacementCharacter);
        }
        return out;
    }
    out.resize(bytes.size() + bytes.size() / 2 + 64);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    size_t used = 0;
    while (inLeft > 0) {
        char* o = out.data() + used;
        size_t outLeft = out.size() - used;
        size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
        used = out.size() - outLeft;
        if (rc != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() + out.size() / 2 + 64);
        } else {
            // EILSEQ or EINVAL (a lead byte cut off at the end): replace one byte and go on.
            if (out.size() - used < 3) out.resize(out.size() + 64);
            std::memcpy(out.data() + used, "\xEF\xBF\xBD", 3);
            used += 3;
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    out.resize(used);
    return out;
}

void removeCarriageReturns(std::string& s) {
    std::erase(s, '\r');
}

} // namespace

bool isWellFormedUtf8(std::string_view bytes) {
    return scanUtf8(bytes).wellFormed;
}

DecodedText decodeTextView(std::string_view bytes) {
    DecodedText d;
    auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    if (starts("\xEF\xBB\xBF")) {
        d.encoding = TextEncoding::utf8Bom;
        std::string_view body = bytes.substr(3);
        Utf8Scan scan = scanUtf8(body);
        if (scan.valid && !scan.loneCr) {
            d.borrowed = body;
            d.isBorrowed = true;
            return d;
        }
        // With a mark, bytes that are not UTF-8 are still read as UTF-8, each bad byte as U+FFFD.
        d.storage = utf16ToUtf8(utf8ToUtf16(body));
        removeCarriageReturns(d.storage);
        return d;
    }
    if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
        bool big = bytes[0] == '\xFE';
        d.encoding = big ? TextEncoding::utf16be : TextEncoding::utf16le;
        d.storage = decodeUtf16(bytes.substr(2), big);
        removeCarriageReturns(d.storage);
        return d;
    }
    Utf8Scan scan = scanUtf8(bytes);
    if (scan.wellFormed) {
        d.encoding = TextEncoding::utf8;
        if (scan.valid && !scan.loneCr) {
            d.borrowed = bytes;
            d.isBorrowed = true;
            return d;
        }
        d.storage = scan.valid ? std::string(bytes) : sanitizeUtf8(bytes);
        if (scan.loneCr) removeCarriageReturns(d.storage);
        return d;
    }
    d.encoding = TextEncoding::cp932;
    d.storage = decodeCp932(bytes);
    removeCarriageReturns(d.storage);
    return d;
}

DecodedText decodeText(std::string bytes) {
    DecodedText d = decodeTextView(bytes);
    if (d.isBorrowed) {
        // Keep the bytes themselves instead of a view of them: moved, not copied.
        d.offset = static_cast<size_t>(d.borrowed.data() - bytes.data());
        d.storage = std::move(bytes);
        d.borrowed = {};
        d.isBorrowed = false;
    }
    return d;
}

} // namespace io
