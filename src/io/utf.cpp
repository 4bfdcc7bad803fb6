/*
 * Converts text between UTF-8 and UTF-16 and repairs damaged UTF-8, without ever failing: what
 * cannot be converted becomes U+FFFD. Going to UTF-8, surrogate pairs are joined and appendUtf8
 * encodes each code point. Going to UTF-16, validUtf8SequenceLength checks a sequence before its
 * bits are unpacked. The byte repair has its own check, which decodes first and then tests the
 * value. No state is kept between calls.
 */
#include "io/utf.h"

namespace io {

void appendUtf8(std::string& out, char32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = replacementCharacter;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(out, c); // a lone surrogate is turned into U+FFFD here
    }
    return out;
}

// pos must not exceed text.size(), or the unsigned subtraction below wraps and the bytes read lie
// outside the text.
size_t validUtf8SequenceLength(std::string_view text, size_t pos) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
    size_t left = text.size() - pos;
    if (left == 0) return 0;
    unsigned c = p[0];
    if (c < 0x80) return 1;
    size_t n;
    unsigned lo = 0x80, hi = 0xBF; // allowed range of the second byte
    // C0 and C1 are left out because they could only start overlong forms of values below 0x80.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        // Below A0 the value would fit in two bytes (overlong); after ED, a second byte above 9F
        // would encode a surrogate.
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        // The same for four bytes: below 90 the form is overlong, and after F4 anything above 8F
        // passes U+10FFFF.
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (left < n) return 0;
    if (p[1] < lo || p[1] > hi) return 0;
    for (size_t i = 2; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    return n;
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for any input: a sequence of one to three bytes gives one unit, four bytes give two,
    // and an invalid byte gives one.
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        size_t n = validUtf8SequenceLength(text, i);
        if (n == 0) {
            out.push_back(static_cast<char16_t>(replacementCharacter));
            // Only one byte is passed over, so a valid sequence right after a broken one is still
            // found; a truncated E3 81 gives two U+FFFD.
            ++i;
            continue;
        }
        char32_t cp;
        switch (n) {
        case 1:
            cp = p[i];
            break;
        case 2:
            cp = ((p[i] & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
            break;
        case 3:
            cp = ((p[i] & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
            break;
        default:
            cp = ((p[i] & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
                 (p[i + 3] & 0x3Fu);
            break;
        }
        if (cp >= 0x10000) {
            // The reverse of the join in utf16ToUtf8: U+1F600 leaves 0xF600, whose upper bits give
            // D83D and lower ten DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
    return out;
}

std::string replaceInvalidUtf8Bytes(std::string_view bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    std::string out;
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        uint8_t c = p[i];
        // The length comes from the lead byte's top bits alone; C0, C1 and F5 to F7 get through
        // here and are refused by the value test below.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool good = len > 0 && i + len <= n;
        for (size_t k = 1; good && k < len; ++k) good = (p[i + k] & 0xC0) == 0x80;
        if (good && len > 1) {
            // The shift leaves just the lead byte's payload bits: 1F, 0F or 07 for lengths 2, 3
            // and 4.
            uint32_t cp = c & (0x7F >> len);
            for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
            // Smallest value that needs each length, indexed by len: C0 80 decodes to 0, under
            // 0x80, and is refused as overlong.
            static const uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
            good = cp >= minimum[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (good) {
            out.append(reinterpret_cast<const char*>(p + i), len);
            i += len;
        } else {
            // One bad byte becomes three, so the result can outgrow the reserved size.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

} // namespace io
