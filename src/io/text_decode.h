// Turning the bytes of a text file into UTF-8 text, the way documents are detected:
// a byte-order mark first (UTF-8, UTF-16 LE, UTF-16 BE); else UTF-8 when every byte forms a
// well-formed sequence; else CP932 (Shift_JIS as Windows writes it).
#pragma once

#include <string>
#include <string_view>

namespace io {

enum class TextEncoding { utf8, utf8Bom, utf16le, utf16be, cp932 };

// The decoded text. When the bytes already are valid UTF-8 they are kept as they are (no copy);
// text() skips a byte-order mark. From decodeTextView such bytes are not even owned: borrowed
// then views the caller's bytes, which must outlive the text.
struct DecodedText {
    std::string storage;
    size_t offset = 0;
    TextEncoding encoding = TextEncoding::utf8;
    std::string_view borrowed;
    bool isBorrowed = false;
    std::string_view text() const { return isBorrowed ? borrowed : std::string_view(storage).substr(offset); }
};

// The well-formedness test that selects UTF-8 for a file without a mark: a byte below 0x80 alone,
// or a lead byte C2-DF, E0-EF, F0-F7, F8-FB, FC-FD followed by 1, 2, 3, 4, 5 bytes 80-BF.
// An empty text passes.
bool isWellFormedUtf8(std::string_view bytes);

// Decodes a whole file. The result is always valid UTF-8: sequences that pass the test above but
// are not valid UTF-8 (overlong forms, surrogates, 5- and 6-byte forms), lone UTF-16 surrogates and
// bytes CP932 cannot map become U+FFFD. Carriage returns that do not end a line are removed, so a
// line split at LF with a trailing CR dropped holds no carriage return at all.
DecodedText decodeText(std::string bytes);

// The same, borrowing bytes that need no change (valid UTF-8 without lone carriage returns, after
// an optional mark) instead of copying them; other encodings are decoded into storage as above.
DecodedText decodeTextView(std::string_view bytes);

} // namespace io
