// Saving that never destroys the file it replaces: the data goes to a temporary file in the
// target's folder, every write is checked, the file is flushed to disk, and only then renamed over
// the target. On any error the temporary file is removed and the target is left as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace io {

struct WriteResult {
    bool ok = true;
    std::string reason; // one line when !ok: the system's reason (errno text) or what went wrong
};

// Writes bytes as the whole new content of path.
WriteResult writeFileAtomic(const std::string& path, std::string_view bytes);

// Streaming form for callers that produce their output piece by piece. Nothing is visible at
// path until commit() succeeds; destroying an uncommitted writer removes the temporary file.
class AtomicFileWriter {
  public:
    explicit AtomicFileWriter(std::string path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // False once any step has failed; reason() then says why. Later calls do nothing.
    bool ok() const { return failed_.empty(); }
    const std::string& reason() const { return failed_; }

    bool write(const void* data, size_t size);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
    // Overwrites bytes already written at an earlier position (back-patching).
    bool writeAt(uint64_t position, const void* data, size_t size);
    uint64_t position() const { return position_; }

    // Flushes, syncs, closes and renames over the target.
    WriteResult commit();

  private:
    bool flushBuffer();
    void fail(std::string reason);
    void discard();

    std::string path_;
    std::string tempPath_;
    int fd_ = -1;
    uint64_t position_ = 0;
    std::string buffer_;
    std::string failed_;
    bool committed_ = false;
};

// The text of errno value e, safe to call from several threads.
std::string errnoText(int e);

// Writes all of data to fd, retrying short and interrupted writes; false with the reason on error.
bool writeAll(int fd, const char* data, size_t size, std::string& reason);

} // namespace io
