// Text from files (names in a document or bundle, file names) made safe to show on a terminal or
// in the text area: a name holding ESC, BEL, CR or LF could otherwise send escape sequences or
// forge whole lines of output.
#pragma once

#include <string>
#include <string_view>

namespace io {

// Control characters (U+0000-U+001F, U+007F) and bytes that are not UTF-8 become "\x" and two
// lowercase hex digits; C1 controls (U+0080-U+009F) become "\u0080".."\u009f". Everything else,
// including well-formed multibyte UTF-8, stays as it is.
std::string escapeControlCharacters(std::string_view text);

} // namespace io
