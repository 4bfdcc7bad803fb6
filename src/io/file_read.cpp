#include "io/file_read.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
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

namespace {

FileBytes tooLargeFor(const ReadLimits& limits) {
    FileBytes r;
    r.errorNumber = EFBIG;
    r.error = "larger than " + byteCountText(limits.maxBytes) + ", the most that is read of such a file";
    return r;
}

// Opens path for reading and applies the checks every read makes (not a directory, a regular
// file when asked, within the cap). On success fd is open and st describes it.
FileBytes openChecked(const std::string& path, const ReadLimits& limits, int& fd, struct stat& st) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure(errno);
    FileBytes problem;
    if (::fstat(fd, &st) != 0) {
        problem = failure(errno);
    } else if (S_ISDIR(st.st_mode)) {
        problem = failure(EISDIR);
    } else if (limits.regularOnly && !S_ISREG(st.st_mode)) {
        problem.errorNumber = EINVAL;
        problem.error = "not a regular file";
    } else if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > limits.maxBytes) {
        problem = tooLargeFor(limits);
    }
    if (!problem.ok()) {
        ::close(fd);
        fd = -1;
    }
    return problem;
}

// Reads the open file fd (described by st) to its end, then closes it.
FileBytes readOpened(int fd, const struct stat& st, const ReadLimits& limits) {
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
        if (used > limits.maxBytes) {
            ::close(fd);
            return tooLargeFor(limits);
        }
        if (!headChecked && used >= limits.headBytes) {
            headChecked = true;
            if (!limits.headLooksRight(std::string_view(result.bytes.data(), used))) break;
        }
    }
    ::close(fd);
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
        mapped_ = other.mapped_;
        size_ = other.size_;
        released_ = other.released_;
        other.mapped_ = nullptr;
        other.size_ = other.released_ = 0;
    }
    return *this;
}

FileContent::~FileContent() {
    unmap();
}

void FileContent::unmap() {
    if (mapped_) ::munmap(const_cast<char*>(mapped_), size_);
    mapped_ = nullptr;
    size_ = released_ = 0;
}

std::string_view FileContent::bytes() const {
    return mapped_ ? std::string_view(mapped_, size_) : std::string_view(read_);
}

void FileContent::releaseBefore(const char* upTo) {
    if (!mapped_ || upTo < mapped_ || upTo > mapped_ + size_) return;
    // Whole pages only: the page holding upTo may still be read.
    const size_t end = static_cast<size_t>(upTo - mapped_) / pageSize() * pageSize();
    if (end <= released_) return;
    ::madvise(const_cast<char*>(mapped_) + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

std::string FileContent::takeString() {
    if (!mapped_) return std::move(read_);
    std::string copy(mapped_, size_);
    unmap();
    return copy;
}

FileContent readFileContent(const std::string& path, const ReadLimits& limits) {
    FileContent content;
    int fd = -1;
    struct stat st {};
    FileBytes problem = openChecked(path, limits, fd, st);
    if (!problem.ok()) {
        content.errorNumber = problem.errorNumber;
        content.error = std::move(problem.error);
        return content;
    }
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        const size_t size = static_cast<size_t>(st.st_size);
        // Populated at once: one call maps every page instead of a fault for each few.
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map != MAP_FAILED) {
            ::close(fd);
            content.mapped_ = static_cast<const char*>(map);
            content.size_ = size;
            return content;
        }
    }
    FileBytes read = readOpened(fd, st, limits);
    content.errorNumber = read.errorNumber;
    content.error = std::move(read.error);
    content.read_ = std::move(read.bytes);
    return content;
}

} // namespace io
