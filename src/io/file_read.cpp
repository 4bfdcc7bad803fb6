#include "io/file_read.h"

#include "io/huge_pages.h"
#include "io/parallel_for.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

FileBytes readWholeFile(const std::string& path) {
    return readWholeFile(path, ReadLimits{});
}

namespace {

FileBytes tooLargeFor(const ReadLimits& limits) {
    FileBytes r;
    r.errorNumber = EFBIG;
    r.error = "larger than " + byteCountText(limits.maxBytes) + ", the most that is read of such a file";
    return r;
}

// Opens path for reading and applies the checks every read makes (a regular file, within the
// cap). On success fd is open and st describes it.
FileBytes openChecked(const std::string& path, const ReadLimits& limits, int& fd, struct stat& st) {
    FileBytes problem;
    fd = openRegularFile(path, problem);
    if (fd < 0) return problem;
    if (::fstat(fd, &st) != 0)
        problem = failure(errno);
    else if (uint64_t(st.st_size) > limits.maxBytes)
        problem = tooLargeFor(limits);
    if (!problem.ok()) {
        ::close(fd);
        fd = -1;
    }
    return problem;
}

FileBytes changedWhileRead() {
    FileBytes r = failure(kChangedWhileRead);
    r.error = kChangedWhileReadText;
    return r;
}

// Whether the file open as fd is no longer as st describes it. Writes set the modification time
// (finely enough to tell apart from a time that was looked at) and truncation the change time,
// so a rewrite in place of the same size is seen too.
bool changedSince(int fd, const struct stat& before) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return true;
    return now.st_size != before.st_size || now.st_mtim.tv_sec != before.st_mtim.tv_sec ||
           now.st_mtim.tv_nsec != before.st_mtim.tv_nsec || now.st_ctim.tv_sec != before.st_ctim.tv_sec ||
           now.st_ctim.tv_nsec != before.st_ctim.tv_nsec;
}

// Reads the open file fd (described by st) to its end, then closes it.
FileBytes readOpened(int fd, const struct stat& st, const ReadLimits& limits) {
    bool headChecked = !limits.headLooksRight;
    bool stoppedAtHead = false;
    FileBytes result;
    // The size is only a hint: the file may grow or shrink while it is read (files of /proc say 0).
    // One byte more than the size lets the read that sees the end happen without growing. When
    // the head is looked at first, only the head is allocated until it passed.
    uint64_t expected = st.st_size > 0 ? uint64_t(st.st_size) + 1 : 0;
    if (!headChecked && expected > limits.headBytes) expected = limits.headBytes;
    result.bytes.resize(static_cast<size_t>(expected));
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
        if (used > limits.maxBytes) {
            ::close(fd);
            return tooLargeFor(limits);
        }
        if (!headChecked && used >= limits.headBytes) {
            headChecked = true;
            if (!limits.headLooksRight(std::string_view(result.bytes.data(), used))) {
                stoppedAtHead = true;
                break;
            }
            const uint64_t whole = uint64_t(st.st_size) + 1;
            if (whole > result.bytes.size() && whole <= limits.maxBytes + 1)
                result.bytes.resize(static_cast<size_t>(whole));
        }
    }
    // A read that stopped at the head has fewer bytes than the file by design. (Files of /proc
    // say 0 for their size, so only a size that was given is held to.)
    const bool changed =
        changedSince(fd, st) || (!stoppedAtHead && st.st_size > 0 && used != uint64_t(st.st_size));
    ::close(fd);
    if (changed) return changedWhileRead();
    result.bytes.resize(used);
    return result;
}

size_t pageSize() {
    static const size_t size = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

FileBytes readWholeFile(const std::string& path, const ReadLimits& limits) {
    int fd = -1;
    struct stat st {};
    FileBytes problem = openChecked(path, limits, fd, st);
    if (!problem.ok()) return problem;
    return readOpened(fd, st, limits);
}

FileContent::FileContent(FileContent&& other) noexcept {
    *this = std::move(other);
}

FileContent& FileContent::operator=(FileContent&& other) noexcept {
    if (this != &other) {
        unmap();
        errorNumber = other.errorNumber;
        error = std::move(other.error);
        read_ = std::move(other.read_);
        pages_ = other.pages_;
        size_ = other.size_;
        mappedBytes_ = other.mappedBytes_;
        released_ = other.released_;
        other.pages_ = nullptr;
        other.size_ = other.mappedBytes_ = other.released_ = 0;
    }
    return *this;
}

FileContent::~FileContent() {
    unmap();
}

void FileContent::unmap() {
    if (pages_) ::munmap(pages_, mappedBytes_);
    pages_ = nullptr;
    size_ = mappedBytes_ = released_ = 0;
}

std::string_view FileContent::bytes() const {
    return pages_ ? std::string_view(pages_, size_) : std::string_view(read_);
}

void FileContent::releaseBefore(const char* upTo) {
    if (!pages_ || upTo < pages_ || upTo > pages_ + size_) return;
    // Whole pages only: the page holding upTo may still be read.
    const size_t end = static_cast<size_t>(upTo - pages_) / pageSize() * pageSize();
    if (end <= released_) return;
    ::madvise(pages_ + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

std::string FileContent::takeString() {
    if (!pages_) return std::move(read_);
    std::string copy(pages_, size_);
    unmap();
    return copy;
}

namespace {

// Below this a file is read into a string; from here on into pages of its own, in pieces of at
// least kReadPieceBytes read at once (the copy from the page cache and the clearing of the new
// pages are most of the time).
constexpr size_t kOwnPagesFrom = size_t(2) << 20;
constexpr size_t kReadPieceBytes = size_t(8) << 20;

// Reads [from, from + bytes) of fd into out; the errno of a failed read, or -1 when the file
// ended first.
int readRange(int fd, char* out, size_t from, size_t bytes) {
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::pread(fd, out + done, bytes - done, static_cast<off_t>(from + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return -1;
        done += static_cast<size_t>(n);
    }
    return 0;
}

} // namespace

size_t readAt(int fd, uint64_t offset, char* data, size_t size) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, data + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

FileContent readFileContent(const std::string& path, const ReadLimits& limits) {
    FileContent content;
    auto fail = [&](FileBytes problem) {
        content.errorNumber = problem.errorNumber;
        content.error = std::move(problem.error);
        return std::move(content);
    };
    int fd = -1;
    struct stat st {};
    FileBytes problem = openChecked(path, limits, fd, st);
    if (!problem.ok()) return fail(std::move(problem));
    const size_t size = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    if (size < kOwnPagesFrom) {
        FileBytes read = readOpened(fd, st, limits);
        if (!read.ok()) return fail(std::move(read));
        content.read_ = std::move(read.bytes);
        return content;
    }
    if (limits.headLooksRight && size >= limits.headBytes) {
        // The head first: a huge or sparse file of another kind costs its head, not its size.
        std::string head(limits.headBytes, '\0');
        const int err = readRange(fd, head.data(), 0, head.size());
        if (err > 0) {
            ::close(fd);
            return fail(failure(err));
        }
        if (err == 0 && !limits.headLooksRight(head)) {
            ::close(fd);
            content.read_ = std::move(head);
            return content;
        }
    }
    const size_t mapped = (size + pageSize() - 1) / pageSize() * pageSize();
    void* map = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) {
        const int err = errno;
        ::close(fd);
        return fail(failure(err));
    }
    char* pages = static_cast<char*>(map);
    adviseHugePages(pages, mapped);
    const size_t pieces = std::max<size_t>(1, std::min<size_t>(workerLimit({}), size / kReadPieceBytes));
    // Pieces of whole pages; each read fills its pages as it copies.
    const size_t step = (size / pieces + pageSize() - 1) / pageSize() * pageSize();
    std::vector<int> errors(pieces, 0);
    parallelFor(pieces, [&](size_t i, unsigned) {
        const size_t from = std::min(size, i * step);
        const size_t to = i + 1 == pieces ? size : std::min(size, from + step);
        errors[i] = readRange(fd, pages + from, from, to - from);
    });
    int err = 0;
    bool shorter = false;
    for (int e : errors) {
        if (e > 0 && err == 0) err = e;
        shorter = shorter || e < 0;
    }
    // Bytes past the size (a file that grew) are not read, but the size will have changed.
    const bool changed = err == 0 && (shorter || changedSince(fd, st));
    ::close(fd);
    if (err != 0 || changed) {
        ::munmap(map, mapped);
        return fail(err != 0 ? failure(err) : changedWhileRead());
    }
    // Read-only from here: nothing writes into a file's bytes.
    ::mprotect(map, mapped, PROT_READ);
    content.pages_ = pages;
    content.size_ = size;
    content.mappedBytes_ = mapped;
    return content;
}

} // namespace io
