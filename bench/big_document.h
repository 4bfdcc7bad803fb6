// The generated documents the benchmarks read: written once by genbig.py into the temp folder
// and kept there between runs, so every benchmark program measures the same file.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

extern char** environ;

namespace bench {

// Path of a generated document of `faces` faces; generates it when missing (exits on failure).
inline std::string bigDocumentFile(int faces) {
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path dir = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "varnholt-bench";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / ("big-" + std::to_string(faces) + ".mqo")).string();
    if (std::filesystem::exists(path)) return path;
    // Generated under a temporary name, so an interrupted run never leaves a short file behind.
    const std::string tool = std::string(VARNHOLT_TOOLS_DIR) + "/genbig.py";
    const std::string facesArg = std::to_string(faces), part = path + ".part";
    const char* argv[] = {"python3", tool.c_str(), "--faces", facesArg.c_str(),
                          "--out",   part.c_str(), nullptr};
    pid_t pid;
    int status = 0;
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, const_cast<char**>(argv), environ) != 0 ||
        waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cannot generate %s with %s\n", path.c_str(), tool.c_str());
        std::exit(1);
    }
    std::filesystem::rename(part, path);
    return path;
}

} // namespace bench
