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

// Reads the file at path whole, in large blocks. Directories and other non-regular files that
// cannot be read give an error value too.
FileBytes readWholeFile(const std::string& path);

// What a capped read accepts.
struct ReadLimits {
    uint64_t maxBytes = UINT64_MAX; // more fails with EFBIG and a reason naming the cap
    bool regularOnly = false;       // devices, pipes and sockets fail with "not a regular file"
    // Looked at once the first headBytes (or the whole file, when shorter) are in; false stops
    // the reading there and returns what was read, so that an endless or huge stream of the wrong
    // kind (a device, a misnamed file) costs no more than its head.
    std::function<bool(std::string_view)> headLooksRight;
    size_t headBytes = 4096;
};

FileBytes readWholeFile(const std::string& path, const ReadLimits& limits);

// A whole file's bytes held for reading. A regular file is mapped: its pages come straight from
// the page cache, with no copy and no zeroed buffer to fill. Anything else (a pipe, a file system
// that cannot map) is read into memory as readWholeFile does. Move-only; unmaps when destroyed.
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

// The same checks and limits as readWholeFile (headLooksRight only for files that are read).
FileContent readFileContent(const std::string& path, const ReadLimits& limits);

// "64 MiB", "1 GiB", "512 bytes": a cap for messages.
std::string byteCountText(uint64_t bytes);

} // namespace io
