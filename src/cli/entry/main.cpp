// varnholt-cli: converts Metasequoia documents to gameplay bundles and lists bundles, without a
// display.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <malloc.h>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_args.h"
#include "cli/convert_command.h"
#include "cli/list_command.h"
#include "cli/render_command.h"
#include "io/display_text.h"
#include "io/huge_pages.h"

#include <varnholt_version.h>

namespace {

// A usage error is the one line that says what is wrong and where the help is, not the help itself.
void usageError(const std::string& what) {
    std::fprintf(stderr, "varnholt-cli: %s\nsee varnholt-cli --help\n",
                 io::escapeControlCharacters(what).c_str());
}

int runCommand(std::vector<std::string> words) {
    if (words.empty()) {
        usageError("no command given (convert, list or render)");
        return 2;
    }
    if (words[0] == "-h" || words[0] == "--help" || words[0] == "help") {
        std::fputs(cli::usageText().c_str(), stdout);
        return 0;
    }
    if (words[0] == "-V" || words[0] == "--version") {
        std::printf("varnholt-cli %s\n", kVarnholtVersion);
        return 0;
    }
    std::string command = words[0];
    words.erase(words.begin());
    // "varnholt-cli convert --help" and the like: the help, not a usage error.
    for (const std::string& w : words) {
        if (w == "--") break;
        if (w == "-h" || w == "--help") {
            std::fputs(cli::usageText().c_str(), stdout);
            return 0;
        }
    }
    if (command == "convert") {
        cli::ConvertArgs args;
        std::string error;
        if (!cli::parseConvertArgs(words, args, error)) {
            usageError(error);
            return 2;
        }
        return cli::runConvert(args);
    }
    if (command == "list") {
        if (!words.empty() && words[0] == "--") words.erase(words.begin());
        if (words.size() != 1) {
            usageError("list takes one bundle file");
            return 2;
        }
        return cli::runList(words[0]);
    }
    if (command == "render") {
        cli::RenderArgs args;
        std::string error;
        if (!cli::parseRenderArgs(words, args, error)) {
            usageError(error);
            return 2;
        }
        return cli::runRender(args);
    }
    usageError("unknown command " + command);
    return 2;
}

// Huge pages pay for starting the program a second time (about 10 ms) only when large arrays
// are filled: `convert` of files of 16 MiB or more (any argument naming a regular file counts).
bool convertsLargeFiles(int argc, char** argv) {
    if (argc < 2 || std::string_view(argv[1]) != "convert") return false;
    uint64_t bytes = 0;
    for (int i = 2; i < argc; ++i) {
        struct stat st {};
        if (::stat(argv[i], &st) == 0 && S_ISREG(st.st_mode)) bytes += static_cast<uint64_t>(st.st_size);
    }
    return bytes >= (uint64_t(16) << 20);
}

} // namespace

int main(int argc, char** argv) {
    if (convertsLargeFiles(argc, argv)) io::restartWithHugePageMalloc(argv);
    // One malloc arena for every thread. The conversion's threads allocate a model's parts and the
    // bundle is then built on this thread while those parts are freed: with an arena per thread,
    // what they free stays with their arenas and the process holds both at once.
    mallopt(M_ARENA_MAX, 1);
    // Blocks smaller than a 2 MiB page come from the heap, where the next object's arrays reuse
    // what a freed object's held, instead of each getting fresh pages from the system, whose first
    // write costs far more (a tenth of converting a million faces; the peak memory is the same).
    // Larger blocks keep their own mappings, sized to whole 2 MiB pages by io/huge_pages.h. A set
    // threshold is also one malloc no longer raises as blocks are freed.
    mallopt(M_MMAP_THRESHOLD, (2 << 20) - 4096);
    // Each command keeps its own errors as values; this is the last guard, so that running out of
    // memory (or a library's exception) ends the run with a line and status 1, not an abort.
    try {
        return runCommand(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc&) {
        std::fputs("varnholt-cli: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnholt-cli: failed: %s\n", io::escapeControlCharacters(e.what()).c_str());
    }
    return 1;
}
