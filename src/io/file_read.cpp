#include "io/file_read.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace io {

namespace {

FileBytes failure(int err) {
    FileBytes r;
    r.errorNumber = err;
    r.error = std::strerror(err);
    return r;
}

} // namespace

FileBytes readWholeFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return failure(err);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return failure(EISDIR);
    }
    FileBytes result;
    // The size is only a hint: the file may grow or shrink while it is read, and pipes report 0.
    // One byte more than the size lets the read that sees the end happen without growing.
    size_t capacity = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 0;
    result.bytes.resize(capacity);
    size_t used = 0;
    for (;;) {
        if (used == result.bytes.size()) {
            result.bytes.resize(used + (used < (1u << 16) ? (1u << 16) : used / 2));
        }
        ssize_t n = ::read(fd, result.bytes.data() + used, result.bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return failure(err);
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    result.bytes.resize(used);
    return result;
}

} // namespace io
