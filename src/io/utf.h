// UTF-8 / UTF-16 helpers. Inside the program text is UTF-8; UTF-16 appears only at file edges.
#pragma once

#include <string>
#include <string_view>

namespace io {

inline constexpr char32_t replacementCharacter = 0xFFFD;

// Appends the UTF-8 form of cp; surrogates and values above U+10FFFF become U+FFFD.
void appendUtf8(std::string& out, char32_t cp);

// UTF-16 to UTF-8; a surrogate without its partner becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);

// UTF-8 to UTF-16; each byte that does not start a valid sequence becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);

// Well-formed UTF-8 kept as is, every byte that does not start a well-formed sequence turned
// into U+FFFD: names read from binary files cannot upset a terminal or the text area.
std::string replaceInvalidUtf8Bytes(std::string_view bytes);

// Length in bytes of the valid UTF-8 sequence starting at text[pos], or 0 when none starts there.
size_t validUtf8SequenceLength(std::string_view text, size_t pos);

} // namespace io
