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

std::string fileKindText(unsigned mode) {
    switch (mode & S_IFMT) {
    case S_IFIFO:
        return "a named pipe";
    case S_IFCHR:
        return "a character device";
    case S_IFBLK:
        return "a block device";
    case S_IFSOCK:
        return "a socket";
    case S_IFDIR:
        return "a folder";
    case S_IFLNK:
        return "a symbolic link";
    default:
        return "not a file";
    }
}

int openRegularFile(const std::string& path, FileBytes& result) {
    auto notRegular = [&](const struct stat& st) {
        result = failure(EINVAL);
        result.error = "not a regular file (" + fileKindText(st.st_mode) + ")";
        return -1;
    };
    // A look before opening: opening some devices has effects of its own.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        result = failure(errno);
        return -1;
    }
    if (S_ISDIR(st.st_mode)) {
        result = failure(EISDIR);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) return notRegular(st);
    // Non-blocking: the path may have been replaced by a pipe since the look, and opening a pipe
    // for reading waits for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        result = failure(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        result = failure(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) {
            result = failure(EISDIR);
            return -1;
        }
        return notRegular(st);
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

FileBytes readWholeFile(const std::string& path, const ReadLimits& limits) {
    FileBytes opened;
    int fd = openRegularFile(path, opened);
    if (fd < 0) return opened;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return failure(err);
    }
    auto tooLarge = [&] {
        ::close(fd);
        FileBytes r;
        r.errorNumber = EFBIG;
        r.error = "larger than " + byteCountText(limits.maxBytes) + ", the most that is read of such a file";
        return r;
    };
    if (uint64_t(st.st_size) > limits.maxBytes) return tooLarge();
    bool headChecked = !limits.headLooksRight;
    FileBytes result;
    // The size is only a hint: the file may grow or shrink while it is read (files of /proc say 0).
    // One byte more than the size lets the read that sees the end happen without growing. When
    // the head is looked at first, only the head is allocated until it passed.
    uint64_t expected = st.st_size > 0 ? uint64_t(st.st_size) + 1 : 0;
    if (!headChecked && expected > limits.headBytes) expected = limits.headBytes;
    size_t capacity = static_cast<size_t>(expected);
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
            uint64_t whole = uint64_t(st.st_size) + 1;
            if (whole > result.bytes.size() && whole <= limits.maxBytes + 1)
                result.bytes.resize(static_cast<size_t>(whole));
        }
    }
    ::close(fd);
    result.bytes.resize(used);
    return result;
}

} // namespace io
