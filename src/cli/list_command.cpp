#include "cli/list_command.h"

#include <cstdio>

#include "gpb/bundle_reader.h"

namespace cli {

int runList(const std::string& path) {
    std::string reason;
    bool ok = gpb::readBundleFile(
        path,
        [](std::string_view line) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
        },
        reason);
    if (!ok) {
        std::fprintf(stderr, "varnholt-cli: %s: cannot open: %s\n", path.c_str(), reason.c_str());
        return 1;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "varnholt-cli: cannot write the listing\n");
        return 1;
    }
    return 0;
}

} // namespace cli
