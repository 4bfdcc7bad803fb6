// Reading a whole file into memory. Errors come back as values carrying the system's text.
#pragma once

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
// comes, and a device can stream forever).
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

// A whole file's bytes held for reading. The file is mapped: its pages come straight from the
// page cache, with no copy and no zeroed buffer to fill. Where mapping fails (a file system that
// cannot map), it is read into memory as readWholeFile does. Move-only; unmaps when destroyed.
// A mapped file that another program truncates while it is held ends the process (SIGBUS) when
// the lost part is read; files are replaced by renaming, so this is not met in practice.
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
    // The bytes before upTo (a position in bytes()) are not needed any more: a mapped file's
    // pages leave the process's memory (touched again, they come back from the page cache).
    void releaseBefore(const char* upTo);
    // The bytes as a string of their own (copied when mapped).
    std::string takeString();

  private:
    friend FileContent readFileContent(const std::string& path, const ReadLimits& limits);
    void unmap();

    std::string read_;             // the bytes of a file that is not mapped
    const char* mapped_ = nullptr; // else the mapping
    size_t size_ = 0;
    size_t released_ = 0; // bytes at the start of the mapping already given back
};

// The same checks and limits as readWholeFile; a head that does not look right leaves only the
// head (copied), the rest of the file is not touched.
FileContent readFileContent(const std::string& path, const ReadLimits& limits);

// Opens path for reading without blocking and checks that it is a regular file: the descriptor,
// or -1 with the error in failure (errorNumber and error set as for readWholeFile).
int openRegularFile(const std::string& path, FileBytes& failure);

// "a named pipe", "a character device", ...: what a non-regular file is, for messages.
std::string fileKindText(unsigned mode);

// "64 MiB", "1 GiB", "512 bytes": a cap for messages.
std::string byteCountText(uint64_t bytes);

} // namespace io
