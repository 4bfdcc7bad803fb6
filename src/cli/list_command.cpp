/*
 * Prints a bundle's listing line by line as the reader delivers it, so lines may already be on
 * stdout when a failure is found. Failure to open, to write and to reach the end each give status
 * 1.
 */
#include "cli/list_command.h"

#include <cstdio>

#include "gpb/bundle_reader.h"
#include "io/display_text.h"

namespace cli {

int runList(const std::string& path) {
    std::string reason;
    bool complete = false;
    bool ok = gpb::readBundleFile(
        path,
        [](std::string_view line) {
            // A name in the bundle could otherwise forge lines or send terminal escapes.
            std::string shown = io::escapeControlCharacters(line);
            std::fwrite(shown.data(), 1, shown.size(), stdout);
            std::fputc('\n', stdout);
        },
        reason, &complete);
    const std::string shownPath = io::escapeControlCharacters(path);
    if (!ok) {
        std::fprintf(stderr, "varnholt-cli: %s: cannot open: %s\n", shownPath.c_str(),
                     io::escapeControlCharacters(reason).c_str());
        return 1;
    }
    // Output is buffered, so a full disk may only show at this flush; ferror also catches writes
    // that failed earlier.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "varnholt-cli: cannot write the listing\n");
        return 1;
    }
    if (!complete) {
        std::fprintf(
            stderr, "varnholt-cli: %s: the listing stopped before the end (not a bundle, or a damaged one)\n",
            shownPath.c_str());
        return 1;
    }
    return 0;
}

} // namespace cli
