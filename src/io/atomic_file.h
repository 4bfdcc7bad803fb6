// Saving that never destroys the file it replaces: the data goes to a temporary file in the
// target's folder, every write is checked, the file is flushed to disk, and only then renamed over
// the target. On any error the temporary file is removed and the target is left as it was.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace io {

struct WriteResult {
    bool ok = true;
    std::string reason; // one line when !ok: the system's reason (errno text) or what went wrong
};

// Writes bytes as the whole new content of path.
WriteResult writeFileAtomic(const std::string& path, std::string_view bytes);

// The text of errno value e, safe to call from several threads.
std::string errnoText(int e);

// Writes all of data to fd, retrying short and interrupted writes; false with the reason on error.
bool writeAll(int fd, const char* data, size_t size, std::string& reason);

} // namespace io
