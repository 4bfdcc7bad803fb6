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

// "64 MiB", "1 GiB", "512 bytes": a cap for messages.
std::string byteCountText(uint64_t bytes);

} // namespace io
