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

std::string byteCountText(uint64_t bytes) {
    if (bytes >= (uint64_t(1) << 30) && bytes % (uint64_t(1) << 30) == 0)
        return std::to_string(bytes >> 30) + " GiB";
    if (bytes >= (uint64_t(1) << 20) && bytes % (uint64_t(1) << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    if (bytes >= (uint64_t(1) << 20))
        return std::to_string(bytes) + " bytes (" + std::to_string(bytes >> 20) + " MiB)";
    return std::to_string(bytes) + " bytes";
}

FileBytes readWholeFile(const std::string& path) {
    return readWholeFile(path, ReadLimits{});
}

FileBytes readWholeFile(const std::string& path, const ReadLimits& limits) {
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
    if (limits.regularOnly && !S_ISREG(st.st_mode)) {
        ::close(fd);
        FileBytes r;
        r.errorNumber = EINVAL;
        r.error = "not a regular file";
        return r;
    }
    auto tooLarge = [&] {
        ::close(fd);
        FileBytes r;
        r.errorNumber = EFBIG;
        r.error = "larger than " + byteCountText(limits.maxBytes) + ", the most that is read of such a file";
        return r;
    };
    if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > limits.maxBytes) return tooLarge();
    bool headChecked = !limits.headLooksRight;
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
        if (used > limits.maxBytes) return tooLarge();
        if (!headChecked && used >= limits.headBytes) {
            headChecked = true;
            if (!limits.headLooksRight(std::string_view(result.bytes.data(), used))) break;
        }
    }
    ::close(fd);
    result.bytes.resize(used);
    return result;
}

} // namespace io
