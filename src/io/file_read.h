// Reading a whole file into memory. Errors come back as values carrying the system's text.
#pragma once

#include <string>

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

} // namespace io
