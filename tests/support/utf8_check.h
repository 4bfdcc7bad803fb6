// Whether a test's text is well-formed UTF-8, with the same rules as the program's decoders.
#pragma once

#include "io/utf.h"

#include <string_view>

namespace testsupport {

// Shortest forms only, no surrogates, nothing above U+10FFFF.
inline bool isValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t n = io::validUtf8SequenceLength(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

} // namespace testsupport
