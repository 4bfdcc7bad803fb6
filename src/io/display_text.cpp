/*
 * Copies text one UTF-8 sequence at a time, writing control characters and malformed bytes as hex
 * escapes.
 */
#include "io/display_text.h"

#include "io/utf.h"

namespace io {

std::string escapeControlCharacters(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = c < 0x80 ? 1 : validUtf8SequenceLength(text, i);
        // Only one byte is consumed, so decoding resumes at the very next one: a stray 0xFF
        // becomes \xff.
        if (c < 0x20 || c == 0x7F || n == 0) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            ++i;
            continue;
        }
        if (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            const unsigned char low = static_cast<unsigned char>(text[i + 1]); // the code point itself
            out += "\\u00";
            out += kHex[low >> 4];
            out += kHex[low & 15];
            i += 2;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

} // namespace io
