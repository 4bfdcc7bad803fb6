// The structure listing on arbitrary bytes: it must stay inside the data, never hang, and always
// end with the end line "<position>/<size>" (or, for a font file, the "font," line).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gpb/bundle_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string last;
    gpb::readBundle({data, size}, [&](std::string_view line) { last.assign(line); });
    bool endLine = last.size() > size_t(0) && (last.rfind("font,", 0) == 0 ||
                                               last.find("/" + std::to_string(size)) != std::string::npos);
    if (!endLine) std::abort();
    return 0;
}
