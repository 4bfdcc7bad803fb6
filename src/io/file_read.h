// Reading a whole file into memory. Errors come back as values carrying the system's text.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace io {

struct FileBytes {
    std::string bytes;
    int errorNumber = 0; // errno of the failed call, 0 on success
    std::string error;   // strerror text of errorNumber, empty on success
    bool ok() const { return errorNumber == 0; }
};

// Reads the regular file at path whole, in large blocks. Only regular files are read: a
// directory fails with EISDIR, a named pipe, device or socket with "not a regular file (a named
// pipe)" and so on, without waiting on it (opening a pipe for reading would block until a writer
// comes, and a device can stream forever). A file that changes while it is read fails with
// kChangedWhileRead.
FileBytes readWholeFile(const std::string& path);

// What a capped read accepts.
struct ReadLimits {
    uint64_t maxBytes = UINT64_MAX; // more fails with EFBIG and a reason naming the cap
    // Looked at once the first headBytes (or the whole file, when shorter) are in; false stops
    // the reading there and returns what was read, so that an endless or huge stream of the wrong
    // kind (a device, a misnamed file) costs no more than its head.
    std::function<bool(std::string_view)> headLooksRight;
    size_t headBytes = 4096;
};

FileBytes readWholeFile(const std::string& path, const ReadLimits& limits);

// A whole file's bytes held for reading, in memory of our own: another program that rewrites or
// truncates the file afterwards changes nothing here (a shared mapping of the file would see the
// new bytes, or end the process with SIGBUS on a truncated page). Large files are read into fresh
// pages by several threads at once. Move-only; frees its memory when destroyed.
class FileContent {
  public:
    FileContent() = default;
    FileContent(FileContent&& other) noexcept;
    FileContent& operator=(FileContent&& other) noexcept;
    FileContent(const FileContent&) = delete;
    FileContent& operator=(const FileContent&) = delete;
    ~FileContent();

    int errorNumber = 0; // errno of the failed call, 0 on success
    std::string error;   // strerror text of errorNumber, or the reason of a check
    bool ok() const { return errorNumber == 0; }

    std::string_view bytes() const;
    // The bytes before upTo (a position in bytes()) are not needed any more: the whole pages
    // among them go back to the system and read as zeros from then on.
    void releaseBefore(const char* upTo);
    // The bytes as a string of their own (copied when held in pages of their own).
    std::string takeString();

  private:
    friend FileContent readFileContent(const std::string& path, const ReadLimits& limits);
    void unmap();

    std::string read_;      // the bytes of a small file, or of a head that did not look right
    char* pages_ = nullptr; // else pages mapped for a large file's bytes
    size_t size_ = 0;       // bytes in pages_
    size_t mappedBytes_ = 0;
    size_t released_ = 0; // bytes at the start of pages_ already given back
};

// The same checks and limits as readWholeFile; a head that does not look right leaves only the
// head, the rest of the file is not touched.
FileContent readFileContent(const std::string& path, const ReadLimits& limits);

// The error of a read during which the file changed (its size, its modification or change time,
// or the number of bytes there were to read): what was read may mix two versions of the file.
constexpr int kChangedWhileRead = ESTALE;
inline constexpr const char* kChangedWhileReadText = "the file changed while it was read";

// Opens path for reading without blocking and checks that it is a regular file: the descriptor,
// or -1 with the error in failure (errorNumber and error set as for readWholeFile).
int openRegularFile(const std::string& path, FileBytes& failure);

// Reads up to size bytes of fd at offset into data, going on after interrupted reads: the number
// of bytes read, short when the file ends or a read fails.
size_t readAt(int fd, uint64_t offset, char* data, size_t size);

// "a named pipe", "a character device", ...: what a non-regular file is, for messages.
std::string fileKindText(unsigned mode);

// "64 MiB", "1 GiB", "512 bytes": a cap for messages.
std::string byteCountText(uint64_t bytes);

} // namespace io
