/*
 * Finds the folder of the running program and picks between the installed copy of a data file and
 * one beside the executable.
 */
#include "io/data_files.h"

#include <climits>
#include <filesystem>
#include <unistd.h>

namespace io {

std::string executableDir() {
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so the string takes its length from n; a failure leaves
    // exe empty.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string exe = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

std::string dataFilePath(const std::string& exeDir, const std::string& name) {
    std::string dir = exeDir.empty() ? std::string("./") : exeDir;
    if (dir.back() != '/') dir += '/';
    // exeDir comes from /proc/self/exe with every link resolved, so ".." can be folded by text.
    const std::filesystem::path installed =
        (std::filesystem::path(dir) / "../share/varnholt" / name).lexically_normal();
    // With ec, a failed check falls through instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(installed, ec)) return installed.string();
    return dir + name;
}

} // namespace io
