/*
 * Holds a write loop that finishes short writes or reports why it failed, and turns a single-file
 * save into a set of one for saveFileSet, whose outcome it passes back.
 */
#include "io/atomic_file.h"

#include "io/file_set_save.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace io {

bool writeAll(int fd, const char* data, size_t size, std::string& reason) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = errnoText(errno);
            return false;
        }
        // After a short write, say 100 of 300 bytes, the next pass starts at byte 100 with 200
        // left.
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string errnoText(int e) {
    char buf[256];
    // GNU strerror_r returns a pointer that may or may not be buf.
    const char* text = strerror_r(e, buf, sizeof buf);
    return text ? std::string(text) : std::string("error ") + std::to_string(e);
}

WriteResult writeFileAtomic(const std::string& path, std::string_view bytes) {
    SaveSetResult saved = saveFileSet({FileToSave{path, bytes, {}}});
    return {saved.ok, saved.reason};
}

} // namespace io
