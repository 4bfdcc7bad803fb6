#include "io/atomic_file.h"

#include "io/file_set_save.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace io {

namespace {

constexpr size_t kBufferSize = 1 << 20;

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

} // namespace

bool writeAll(int fd, const char* data, size_t size, std::string& reason) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = errnoText(errno);
            return false;
        }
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

AtomicFileWriter::AtomicFileWriter(std::string path) : path_(std::move(path)) {
    if (path_.empty() || path_.back() == '/') {
        fail("no file name");
        return;
    }
    std::string folder = folderOf(path_);
    static std::atomic<unsigned> counter{1u << 30};
    // A short hidden name beside the target, so the final rename stays within one file system; the
    // same pattern as io/file_set_save.h, whose saves clear the ones of dead processes.
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath_ = folder + "/.varnholt-" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter.fetch_add(1)) + ".tmp";
        fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) break;
        if (errno != EEXIST) {
            int e = errno;
            tempPath_.clear();
            fail(errnoText(e));
            return;
        }
    }
    if (fd_ < 0) {
        tempPath_.clear();
        fail("no free temporary file name");
        return;
    }
    // A replaced file keeps its permission bits.
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd_, st.st_mode & 07777);
    buffer_.reserve(kBufferSize);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (!committed_) discard();
}

void AtomicFileWriter::fail(std::string reason) {
    if (failed_.empty()) failed_ = reason.empty() ? std::string("unknown error") : std::move(reason);
}

void AtomicFileWriter::discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

bool AtomicFileWriter::flushBuffer() {
    if (!ok()) return false;
    std::string reason;
    if (!writeAll(fd_, buffer_.data(), buffer_.size(), reason)) {
        fail(reason);
        return false;
    }
    buffer_.clear();
    return true;
}

bool AtomicFileWriter::write(const void* data, size_t size) {
    if (!ok()) return false;
    const char* bytes = static_cast<const char*>(data);
    if (buffer_.size() + size > kBufferSize) {
        if (!flushBuffer()) return false;
        if (size >= kBufferSize) {
            std::string reason;
            if (!writeAll(fd_, bytes, size, reason)) {
                fail(reason);
                return false;
            }
            position_ += size;
            return true;
        }
    }
    buffer_.append(bytes, size);
    position_ += size;
    return true;
}

bool AtomicFileWriter::writeAt(uint64_t position, const void* data, size_t size) {
    if (!ok()) return false;
    if (position + size > position_) {
        fail("write beyond the end of the data");
        return false;
    }
    uint64_t flushed = position_ - buffer_.size();
    const char* bytes = static_cast<const char*>(data);
    // The part that still sits in the buffer is patched there; the rest goes to the file.
    for (size_t i = 0; i < size; ++i) {
        uint64_t at = position + i;
        if (at >= flushed) buffer_[static_cast<size_t>(at - flushed)] = bytes[i];
    }
    if (position < flushed) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(size, flushed - position));
        size_t done = 0;
        while (done < n) {
            ssize_t w = ::pwrite(fd_, bytes + done, n - done, static_cast<off_t>(position + done));
            if (w < 0) {
                if (errno == EINTR) continue;
                fail(errnoText(errno));
                return false;
            }
            done += static_cast<size_t>(w);
        }
    }
    return true;
}

WriteResult AtomicFileWriter::commit() {
    if (committed_) return {};
    if (ok()) flushBuffer();
    if (ok() && ::fsync(fd_) != 0) fail(errnoText(errno));
    if (fd_ >= 0) {
        int rc = ::close(fd_);
        fd_ = -1;
        if (rc != 0 && ok()) fail(errnoText(errno));
    }
    if (ok() && ::rename(tempPath_.c_str(), path_.c_str()) != 0) fail(errnoText(errno));
    if (!ok()) {
        discard();
        return {false, failed_};
    }
    tempPath_.clear();
    committed_ = true;
    // Make the rename itself durable; a failure here loses nothing that was there before.
    int dir = ::open(folderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

WriteResult writeFileAtomic(const std::string& path, std::string_view bytes) {
    SaveSetResult saved = saveFileSet({FileToSave{path, bytes, {}}});
    return {saved.ok, saved.reason};
}

} // namespace io
